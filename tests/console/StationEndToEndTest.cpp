// The Qt station window against module emulators on pseudo-terminals, each a bench where the
// operator swaps a module once it is programmed and read back: a job set up through the window's
// own controls, saved, opened again and run; then eight ports at once, timed.

#include <sys/resource.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "CStationDialog.h"
#include "ConfigFile.h"
#include "DialogBuilder.h"
#include "JournalLocation.h"
#include "MessageBox.h"
#include "OwnConfigFolder.h"
#include "PosixEmulatorProcess.h"
#include "StationDialogs.h"
#include "StationIds.h"
#include "Texts.h"

using namespace telikon;
namespace ids = station_ids;
using Steady = std::chrono::steady_clock;

namespace {

// A folder with a template (site.tkn), a units table of `units` units, ... and, as the
// case adds them, emulators whose taken-off modules go to bench-<n>/.
class Bench {
  public:
    // The template image's bytes follow i*7+3, truncated to 8 bits; byte 40 gives 283, stored as
    // 27. The table has the header "unit;pin" and rows like "A-01;1001". Ok() is false if the
    // folder is invalid, the template write fails or the table is written short.
    explicit Bench(int units) {
        ConfigImage image{};
        for (std::size_t i = 0; i < image.size(); ++i) {
            image[i] = static_cast<std::uint8_t>(i * 7 + 3);
        }
        ok_ = folder_.isValid() && WriteConfigFile(Path("site.tkn"), image).ok();
        std::string table = "unit;pin\n";
        for (int n = 1; n <= units; ++n) {
            // The unit number is padded to two digits with zeros, so 3 gives "A-03;1003" and 12
            // gives "A-12;1012".
            table += QString("A-%1;%2\n").arg(n, 2, 10, QChar('0')).arg(1000 + n).toStdString();
        }
        QFile file(QString::fromStdString(Path("units.csv")));
        ok_ = ok_ && file.open(QIODevice::WriteOnly) &&
              file.write(table.data(), static_cast<qint64>(table.size())) ==
                  static_cast<qint64>(table.size());
    }

    bool Ok() const { return ok_; }
    std::string Path(const char* name) const { return folder_.filePath(name).toStdString(); }

    // Starts an emulator; its pseudo-terminal, or nothing.
    std::optional<std::string> AddPort(std::vector<std::string> args = {}) {
        // Benches are numbered from 1 by the count of emulators already started, so the first
        // port's modules go to bench-1.
        const QString swapped = folder_.filePath(QString("bench-%1").arg(emulators_.size() + 1));
        QDir().mkpath(swapped);
        // The fixed options are appended after the caller's, so fault options such as --fault come
        // first.
        args.insert(args.end(), {"--quiet", "--swap-modules", swapped.toStdString()});
        auto emulator = std::make_unique<emulator::EmulatorProcess>();
        std::string error;
        // If the emulator does not start, its error is logged and nothing is added to ports_ or
        // emulators_.
        if (!emulator->Start(TELIKON_EMULATOR_PROGRAM, args, error)) {
            qWarning("emulator: %s", error.c_str());
            return std::nullopt;
        }
        PortDescription port;
        port.device = emulator->PortPath();
        port.accessible = true;
        ports_.push_back(port);
        emulators_.push_back(std::move(emulator));
        return ports_.back().device;
    }

    // The window's ports: the emulators', as the system would list adapters.
    CStationDialog::Options WindowOptions() const {
        CStationDialog::Options options;
        // The lambda captures a copy of ports_ as it is now. A window built before a later AddPort
        // never lists that port.
        options.listPorts = [ports = ports_] { return ports; };
        return options;
    }

  private:
    // Members are destroyed in reverse order. So emulators_ go first and folder_ last, and the
    // temporary folder is removed only after every emulator is gone.
    QTemporaryDir folder_;
    bool ok_ = false;
    std::vector<PortDescription> ports_;
    std::vector<std::unique_ptr<emulator::EmulatorProcess>> emulators_;
};

// Every attempt the journal holds, as outcome name, unit, port and message.
struct Attempts {
    // Counts attempts per outcome name. failed keeps every attempt whose outcome is not
    // Programmed.
    std::map<std::string, int> byOutcome;
    std::vector<station::Attempt> failed;
};

Attempts ReadAttempts(const std::string& journalFile) {
    Attempts attempts;
    std::unique_ptr<station::Journal> journal;
    // If the journal cannot be opened, the result is empty, and the count comparisons in the tests
    // then fail.
    if (!station::OpenJournalForReading(journalFile, journal).ok()) {
        return attempts;
    }
    (void)journal->ForEachAttempt([&](const station::Attempt& attempt) {
        ++attempts.byOutcome[std::string(station::UnitOutcomeName(attempt.outcome))];
        if (attempt.outcome != station::UnitOutcome::Programmed) {
            attempts.failed.push_back(attempt);
        }
        return true;
    });
    return attempts;
}

// From a thread of its own, asks the window's thread for a queued call every 20 ms and keeps the
// longest time until it was answered.
class AnswerSampler {
  public:
    explicit AnswerSampler(QObject* window)
        : thread_([this, window] {
              while (!stop_) {
                  const auto asked = Steady::now();
                  // BlockingQueuedConnection makes this thread wait until the window's thread runs
                  // the empty lambda. The wait therefore measures how long the window's event loop
                  // took to get to it.
                  QMetaObject::invokeMethod(
                      window, [] {}, Qt::BlockingQueuedConnection);
                  const auto waited =
                      std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - asked);
                  // Only the sampler thread writes longest_, so a load, a max and a store cannot
                  // lose a larger value.
                  longest_ = std::max<std::int64_t>(longest_, waited.count());
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
              ended_ = true;
          }) {}
    // Stop can run twice: the second time ended_ is already true and the thread is no longer
    // joinable.
    ~AnswerSampler() { Stop(); }

    // The longest answer in milliseconds. The window's thread keeps answering until the sampler
    // has seen the stop.
    std::int64_t Stop() {
        stop_ = true;
        // The sampler may be blocked in invokeMethod, waiting on this very thread. qWait keeps the
        // event loop answering until the sampler has seen stop_; a bare join could wait forever.
        while (!ended_) {
            QTest::qWait(5);
        }
        if (thread_.joinable()) {
            thread_.join();
        }
        return longest_;
    }

  private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    std::atomic<std::int64_t> longest_{0};
    std::thread thread_;
};

// Returns the user plus system CPU time of this process in seconds; 1 s and 250000 µs give 1.25.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Reads a QLabel's text if the id names one, and otherwise reads the control as a QLineEdit.
QString Text(const QWidget& window, int id) {
    if (auto* label = ui::Control<QLabel>(&window, id)) {
        return label->text();
    }
    return ui::Control<QLineEdit>(&window, id)->text();
}

void Click(const QWidget& window, int id) {
    ui::Control<QPushButton>(&window, id)->click();
}

// Only the first `tiles` tiles are looked at, so the end-to-end test can leave out the failing
// fourth bench.
bool AnyVerdictStartsWith(const QWidget& window, std::size_t tiles, const QString& mark) {
    for (std::size_t n = 0; n < tiles; ++n) {
        if (Text(window, ids::kTileVerdicts[n]).startsWith(mark)) {
            return true;
        }
    }
    return false;
}

}  // namespace

class StationEndToEndTest : public QObject {
    Q_OBJECT

    const telikon::test::OwnConfigFolder config_{};

  private slots:
    // The window in Polish, as an operator who reads Polish has it.
    void initTestCase() { SetTextLanguage("pl"); }
    void cleanupTestCase() { SetTextLanguage(""); }

    void setsUpSavesOpensAndRunsAJobOnFourPorts() {
        Bench bench(12);
        QVERIFY(bench.Ok());
        std::vector<std::string> ports;
        // Three ordinary benches, then a fourth with a fault.
        for (int n = 0; n < 3; ++n) {
            ports.push_back(bench.AddPort().value_or(""));
        }
        // Block 2 never verifies on the fourth bench.
        ports.push_back(bench.AddPort({"--fault", "ignore-write:130"}).value_or(""));
        // value_or("") turns a failed start into an empty path, which this check rejects.
        QVERIFY(std::none_of(ports.begin(), ports.end(), [](auto& p) { return p.empty(); }));

        const std::string job = bench.Path("hala.tkj");
        const std::string journal = bench.Path("journal.sqlite");
        // The answer for each kind of file dialog. answers.at throws for any kind not listed here.
        const std::map<StationFileDialog, std::string> answers{
            {StationFileDialog::Template, bench.Path("site.tkn")},
            {StationFileDialog::Table, bench.Path("units.csv")},
            {StationFileDialog::SaveJob, job},
            {StationFileDialog::OpenJob, job}};
        QList<StationFileDialog> asked;
        // Records each kind of dialog asked for, in order, so the whole sequence can be compared
        // after the job is opened.
        ui::ScopedStationFileDialogHandler files([&](QWidget*, StationFileDialog kind) {
            asked << kind;
            return std::optional<QString>(QString::fromStdString(answers.at(kind)));
        });
        QStringList boxes;
        ui::ScopedMessageBoxHandler messages([&](QWidget*, const QString& text) { boxes << text; });

        {
            // The setup window lives in its own scope, so it is destroyed before a second window
            // opens the saved job.
            CStationDialog setup("", nullptr, bench.WindowOptions());
            setup.show();
            Click(setup, ids::kTemplateButton);
            Click(setup, ids::kTableButton);
            QCOMPARE(Text(setup, ids::kTableEdit),
                     QString::fromStdString(answers.at(StationFileDialog::Table)));
            // The table's encoding is reported as UTF-8, and its twelve rows as "12 modułów".
            QCOMPARE(Text(setup, ids::kEncodingLabel), QString("UTF-8"));
            QCOMPARE(Text(setup, ids::kUnitCountLabel), QString("12 modułów"));
            QTest::keyClicks(ui::Control<QLineEdit>(&setup, ids::kJournalEdit),
                             QString::fromStdString(journal));
            QTest::keyClicks(ui::Control<QLineEdit>(&setup, ids::kStationNameEdit), "Hala 2");
            // Start stays disabled because no port is chosen yet.
            QVERIFY(!ui::Control<QPushButton>(&setup, ids::kStartButton)->isEnabled());
            for (std::size_t row = 0; row < ports.size(); ++row) {
                auto* check = ui::Control<QCheckBox>(&setup, ids::kPortChecks[row]);
                QCOMPARE(check->text(), QString::fromStdString(ports[row]));
                check->click();
            }
            auto* slot = ui::Control<QLineEdit>(&setup, ids::kSlotEdits[0]);
            // Selecting all first makes the typed "A1" replace the default label instead of adding
            // to it.
            slot->selectAll();
            QTest::keyClicks(slot, "A1");
            // Untouched rows keep the default label "Gniazdo n", counted from one; index 3 gives
            // "Gniazdo 4".
            QCOMPARE(Text(setup, ids::kSlotEdits[3]), QString("Gniazdo 4"));
            const QString problems =
                ui::Control<QPlainTextEdit>(&setup, ids::kProblemsPane)->toPlainText();
            QVERIFY2(problems.isEmpty(), qPrintable(problems));
            QVERIFY(ui::Control<QPushButton>(&setup, ids::kStartButton)->isEnabled());
            Click(setup, ids::kSaveJobButton);
            QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(" | ")));
            QVERIFY(QFile::exists(QString::fromStdString(job)));
        }

        CStationDialog window("", nullptr, bench.WindowOptions());
        window.show();
        // Opening the job must restore the journal, the station name, the chosen ports and the
        // slot labels saved by the first window.
        Click(window, ids::kOpenJobButton);
        QCOMPARE(asked, (QList<StationFileDialog>{
                            StationFileDialog::Template, StationFileDialog::Table,
                            StationFileDialog::SaveJob, StationFileDialog::OpenJob}));
        QCOMPARE(Text(window, ids::kJournalEdit), QString::fromStdString(journal));
        QCOMPARE(Text(window, ids::kStationNameEdit), QString("Hala 2"));
        for (std::size_t row = 0; row < ports.size(); ++row) {
            QVERIFY(ui::Control<QCheckBox>(&window, ids::kPortChecks[row])->isChecked());
        }
        QCOMPARE(Text(window, ids::kSlotEdits[0]), QString("A1"));
        QCOMPARE(Text(window, ids::kSlotEdits[1]), QString("Gniazdo 2"));

        Click(window, ids::kStartButton);
        // The run must reach Running within 10 seconds; the tiles are checked only after that.
        QTRY_VERIFY_WITH_TIMEOUT(window.Logic().Mode() == StationMode::Running, 10000);
        QCOMPARE(ui::Control<QGroupBox>(&window, ids::kTileFrames[0])->title(), QString("A1"));
        QCOMPARE(ui::Control<QGroupBox>(&window, ids::kTileFrames[0])->accessibleName(),
                 QString("A1"));
        QVERIFY(ui::Control<QGroupBox>(&window, ids::kTileFrames[3])->isVisible());
        // Four ports give four tiles; the fifth stays hidden.
        QVERIFY(!ui::Control<QGroupBox>(&window, ids::kTileFrames[4])->isVisible());
        QVERIFY(!ui::Control<QPushButton>(&window, ids::kOpenJobButton)->isEnabled());

        // Once the failing bench has failed and a module is programmed, no new unit is taken.
        QTRY_VERIFY_WITH_TIMEOUT(Text(window, ids::kTileVerdicts[3]).startsWith("✗"), 60000);
        // Only the first three tiles are searched for a programmed mark, since the fourth bench
        // always fails.
        QTRY_VERIFY_WITH_TIMEOUT(AnyVerdictStartsWith(window, 3, "✓"), 60000);
        Click(window, ids::kFinishCurrentButton);
        // Finishing begins as soon as the button is clicked; Ended comes only when the modules in
        // hand are done.
        QCOMPARE(window.Logic().Mode(), StationMode::Finishing);
        QVERIFY(!ui::Control<QPushButton>(&window, ids::kFinishCurrentButton)->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(window.Logic().Mode() == StationMode::Ended, 90000);

        const QString failedVerdict = Text(window, ids::kTileVerdicts[3]);
        QVERIFY2(failedVerdict.startsWith("✗ A-") && failedVerdict.endsWith(": Błąd weryfikacji 2"),
                 qPrintable(failedVerdict));
        QVERIFY(ui::Control<QGroupBox>(&window, ids::kTileFrames[3])
                    ->accessibleDescription()
                    .contains("Błąd weryfikacji 2"));
        const Attempts attempts = ReadAttempts(journal);
        // The modules in hand were finished, none cut off.
        QCOMPARE(attempts.byOutcome.count("interrupted"), std::size_t{0});
        // count guards at(), giving 0 when no attempt was programmed.
        const int programmed =
            attempts.byOutcome.count("programmed") != 0 ? attempts.byOutcome.at("programmed") : 0;
        QVERIFY(programmed >= 1);
        QVERIFY(!attempts.failed.empty());
        for (const station::Attempt& failed : attempts.failed) {
            // Every failed attempt must come from the faulty fourth port, with the verification
            // message.
            QCOMPARE(failed.port, ports[3]);
            QCOMPARE(failed.message, std::string("Błąd weryfikacji 2"));
        }
        QCOMPARE(Text(window, ids::kProgrammedTally), QString::number(programmed));
        QCOMPARE(Text(window, ids::kInHandTally), QString("0"));
        QCOMPARE(Text(window, ids::kFailedTally), QString("0"));  // no unit failed three times
        // Units left equal 12 minus those programmed; with 5 programmed, 7 are left.
        QCOMPARE(Text(window, ids::kLeftTally), QString::number(12 - programmed));
        // Finishing early must leave some units untaken.
        QVERIFY(12 - programmed > 0);
        // Start is enabled again once the run has ended.
        QVERIFY(ui::Control<QPushButton>(&window, ids::kStartButton)->isEnabled());
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(" | ")));
    }

    // Eight ports from a job given as the command line gives it, to the end, with the window's
    // answer time and the process's CPU measured on the way.
    void runsEightPortsToTheEnd() {
        Bench bench(8);
        QVERIFY(bench.Ok());
        station::StationJob job;
        job.choice.templateFile = bench.Path("site.tkn");
        job.choice.unitsFile = bench.Path("units.csv");
        job.choice.journal = bench.Path("journal.sqlite");
        // Each port gets the default slot label for its index, which the tile titles are checked
        // against later.
        for (std::size_t n = 0; n < 8; ++n) {
            const std::optional<std::string> port = bench.AddPort();
            QVERIFY(port.has_value());
            job.choice.ports.push_back(*port);
            job.slotLabels.push_back(station::DefaultSlotLabel(n));
        }
        const std::string jobFile = bench.Path("osiem.tkj");
        // The job file is written directly and its path given to the window's constructor, as the
        // command line would give it.
        QVERIFY(station::WriteStationJob(jobFile, job).ok());
        QStringList boxes;
        ui::ScopedMessageBoxHandler messages([&](QWidget*, const QString& text) { boxes << text; });

        CStationDialog window(jobFile, nullptr, bench.WindowOptions());
        window.show();
        // A programmed module's verdict stays until the bench takes it off: what each tile said.
        std::vector<QStringList> verdicts(8);
        // On each drained signal, every tile's verdict is recorded if it differs from the last one
        // recorded, so a "✓" shown only for a while is still caught, and repeats in a row are kept
        // once.
        connect(&window, &CStationDialog::drained, &window, [&] {
            for (std::size_t n = 0; n < verdicts.size(); ++n) {
                const QString text = Text(window, ids::kTileVerdicts[n]);
                if (verdicts[n].isEmpty() || verdicts[n].back() != text) {
                    verdicts[n] << text;
                }
            }
        });
        // If the window cannot start, the problems pane's text is printed as the reason.
        QVERIFY2(
            window.Logic().CanStart(),
            qPrintable(ui::Control<QPlainTextEdit>(&window, ids::kProblemsPane)->toPlainText()));
        const auto began = Steady::now();
        const double cpuBefore = ProcessCpuSeconds();
        // The sampler starts before Start is clicked, so it measures the window's answers over the
        // whole run.
        AnswerSampler answers(&window);
        Click(window, ids::kStartButton);
        QTRY_VERIFY_WITH_TIMEOUT(window.Logic().Mode() == StationMode::Ended, 120000);
        const double cpu = ProcessCpuSeconds() - cpuBefore;
        const double wall = std::chrono::duration<double>(Steady::now() - began).count();
        const std::int64_t longest = answers.Stop();
        // CPU use is given as a share of one core over the wall time: 3 s of CPU over 60 s is 5.0
        // %.
        std::printf("station window (Qt): answer max %lld ms, CPU %.1f %% of a core over 8 ports\n",
                    static_cast<long long>(longest), 100.0 * cpu / wall);

        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(" | ")));
        QCOMPARE(Text(window, ids::kProgrammedTally), QString("8"));
        QCOMPARE(Text(window, ids::kLeftTally), QString("0"));
        for (std::size_t n = 0; n < 8; ++n) {
            QCOMPARE(ui::Control<QGroupBox>(&window, ids::kTileFrames[n])->title(),
                     QString::fromStdString(station::DefaultSlotLabel(n)));
            // Each tile must have shown exactly one distinct programmed verdict, among A-01 to
            // A-08.
            QVERIFY2(verdicts[n].filter(QRegularExpression("^✓ A-0[1-8]$")).size() == 1,
                     qPrintable(verdicts[n].join(" | ")));
        }
        // The journal must hold eight programmed attempts and no attempt with any other outcome.
        QCOMPARE(ReadAttempts(job.choice.journal).byOutcome,
                 (std::map<std::string, int>{{"programmed", 8}}));
    }
};

QTEST_MAIN(StationEndToEndTest)
#include "StationEndToEndTest.moc"
