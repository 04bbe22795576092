// Reads, sends and asks for the version from the window, against the module emulator on a
// pseudo-terminal: the real link, the real worker thread, the real log.

#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ConsoleTestSupport.h"
#include "OwnConfigFolder.h"
#include "PosixEmulatorProcess.h"

using namespace telikon;
using namespace console_test;
namespace ids = console_ids;

namespace {

// Builds a fixed byte pattern where byte i is (i*13+5) & 0xFF, so byte 0 is 5 and byte 20 is 265 &
// 0xFF = 9; the same pattern is written to the emulator's image file and built again later to
// check what the read brought back.
ConfigImage ModuleMemory() {
    ConfigImage memory{};
    for (std::size_t i = 0; i < memory.size(); ++i) {
        memory[i] = static_cast<std::uint8_t>((i * 13 + 5) & 0xFF);
    }
    return memory;
}

// Compares the inclusive range first..last, which is why the end iterator is last + 1; last must
// be a valid index in both images.
bool SameRange(const ConfigImage& a, const ConfigImage& b, std::size_t first, std::size_t last) {
    return std::equal(a.begin() + static_cast<std::ptrdiff_t>(first),
                      a.begin() + static_cast<std::ptrdiff_t>(last) + 1,
                      b.begin() + static_cast<std::ptrdiff_t>(first));
}

// Runs one operation from its button and reports (without judging it) the longest time the GUI
// thread went without handling its 10 ms timer meanwhile.
void Run(CConsoleDialog& dialog, int button, int timeoutMs) {
    // sinceTick is restarted on every tick, so each restart returns the gap since the previous
    // tick, and the largest gap shows how long the GUI thread was blocked.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    // The spy is created before the click so that a quickly emitted operationFinished is not
    // missed.
    QSignalSpy finished(&dialog, &CConsoleDialog::operationFinished);
    sinceTick.start();
    ticker.start(10);
    ui::Control<QPushButton>(&dialog, button)->click();
    // The click must return while the operation is still running, since the work is done on the
    // worker thread.
    QVERIFY(dialog.IsBusy());
    QVERIFY(finished.wait(timeoutMs));
    qInfo("button %d: longest pause of the GUI thread %lld ms", button, longestGap);
}

}  // namespace

class ConsoleEndToEndTest : public QObject {
    Q_OBJECT

    const telikon::test::OwnConfigFolder config_;

  private slots:
    void readSendAndVersionAgainstTheEmulator() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString memoryFile = folder.filePath("memory.bin");
        {
            QFile file(memoryFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const ConfigImage memory = ModuleMemory();
            file.write(reinterpret_cast<const char*>(memory.data()),
                       static_cast<qint64>(memory.size()));
        }
        emulator::EmulatorProcess module;
        std::string error;
        QVERIFY2(module.Start(TELIKON_EMULATOR_PROGRAM,
                              {"--image", memoryFile.toStdString(), "--quiet"}, error),
                 error.c_str());
        // Points COM1 at the emulator's pseudo-terminal; it is set before any button is pressed,
        // because each operation opens COM1.
        qputenv("TELIKON_COM1", QByteArray::fromStdString(module.PortPath()));

        // Records the text of every message box shown; the test requires that none appear.
        MessageBoxRecorder boxes;
        CConsoleDialog dialog("");
        dialog.show();

        Run(dialog, ids::kReadButton, 30000);
        QCOMPARE(PaneWidgetText(dialog), std::string("Otwarcie portu COM1\r\n"
                                                     "Nawiązywanie połączenia...\r\n"
                                                     "Odczyt bloku 1...\r\n"
                                                     "Odczyt bloku 2...\r\n"
                                                     "Odczyt bloku 3...\r\n"
                                                     "Odczyt konfiguracji zakończony.\r\n"));
        const ConfigImage memory = ModuleMemory();
        // The read fills only bytes 0..248 and 490..521 of the image.
        QVERIFY(SameRange(dialog.Image(), memory, 0, 248));
        QVERIFY(SameRange(dialog.Image(), memory, 490, 521));
        // Byte 300 lies outside both read ranges, so it keeps its initial zero.
        QCOMPARE(dialog.Image()[300], 0);  // never read

        // Send a changed configuration; the module's memory must then hold it.
        dialog.Image()[10] = 0x5A;
        dialog.Image()[200] = 0x77;
        // Byte 485 lies inside 480..511, one of the ranges compared against the dump below.
        dialog.Image()[485] = 0x11;
        Run(dialog, ids::kSendButton, 60000);
        QCOMPARE(PaneWidgetText(dialog),
                 std::string("Otwarcie portu COM1\r\n"
                             "Nawiązywanie połączenia...\r\n"
                             "Zapis bloku 1...\r\n"
                             "Weryfikacja ...OK.\r\n"
                             "Zapis bloku 2...\r\n"
                             "Weryfikacja ...OK.\r\n"
                             "Zapis bloku 3...\r\n"
                             "Weryfikacja ...OK.\r\n"
                             "Ładowanie konfiguracji zakończone.\r\n"
                             "Restart modułu z nową konfiguracją...OK.\r\n"));
        // After the send, bytes 4 and 5 of the dialog's image are expected to be zero, while the
        // edited byte 10 keeps its value.
        QCOMPARE(dialog.Image()[4], 0);
        QCOMPARE(dialog.Image()[5], 0);
        QCOMPARE(dialog.Image()[10], 0x5A);
        const QString dumpFile = folder.filePath("dump.bin");
        // Asks the emulator to write its current memory to dumpFile, so the test can read back
        // what the module actually holds.
        QVERIFY(module.Command("dump " + dumpFile.toStdString()).has_value());
        QFile dump(dumpFile);
        QVERIFY(dump.open(QIODevice::ReadOnly));
        const QByteArray dumped = dump.readAll();
        QCOMPARE(dumped.size(), 1024);
        ConfigImage written{};
        std::copy(dumped.begin(), dumped.end(), written.begin());
        // Bytes 3..248 and 480..511 of the module's memory must match the image the dialog sent.
        QVERIFY(SameRange(written, dialog.Image(), 3, 248));
        QVERIFY(SameRange(written, dialog.Image(), 480, 511));

        Run(dialog, ids::kVersionButton, 30000);
        QCOMPARE(PaneWidgetText(dialog), std::string("Otwarcie portu COM1\r\n"
                                                     "Nawiązywanie połączenia...\r\n"
                                                     "Wersja modułu : TELIKv1.00\r\n"));
        QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(" | ")));
        // The emulator must exit with status 0.
        QCOMPARE(module.Quit(), 0);
    }
};

QTEST_MAIN(ConsoleEndToEndTest)
#include "ConsoleEndToEndTest.moc"
