// Renders every window of the console to PNG files, for the documentation and for checking the
// layout against the templates. Usage: telikon-screenshots <output folder>
// Run with QT_QPA_PLATFORM=offscreen to need no display.

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "AppIcon.h"
#include "CConsoleDialog.h"
#include "CStationDialog.h"
#include "DialogBuilder.h"
#include "Editors.h"
#include "StationIds.h"
#include "StationTiles.h"
#include "Texts.h"

namespace {

using namespace telikon;

// A window opened modally over the main window; it is photographed as soon as it shows.
struct ModalShot {
    const char* file;
    std::function<void(CConsoleDialog& main)> open;
};

bool Save(QWidget* window, const QString& path) {
    const bool saved = window->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    return saved;
}

struct PendingShot {
    QString path;
    bool active = true;  // false once the command that should have opened the window returned
    bool shot = false;
    bool saved = false;
};

// Photographs the next modal window, then closes it.
void ShootNextModal(const std::shared_ptr<PendingShot>& pending) {
    QTimer::singleShot(10, [pending] {
        if (!pending->active) {
            return;
        }
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (modal == nullptr) {
            ShootNextModal(pending);
            return;
        }
        pending->shot = true;
        pending->saved = Save(modal, pending->path);
        modal->reject();
    });
}

// The main window in the middle of a send: log lines so far and the progress bar. The send is a
// stand-in that stops halfway until it has been photographed.
bool ShootSendInProgress(CConsoleDialog& window, const QString& path) {
    std::promise<void> photographed;
    std::shared_future<void> done = photographed.get_future().share();
    ModuleOperationSet operations = SerialModuleOperations();
    operations.send = [done](ConfigImage&, const PortName& port, OperationEvents& events) {
        events.LogStarted(LogStart::Cleared);
        events.LogText("Otwarcie portu " + port.label + "\r\n");
        events.LogText("Nawiązywanie połączenia...\r\n");
        events.LogText("Zapis bloku 1...\r\n");
        events.LogText("Weryfikacja ...");
        events.LogText("OK.\r\n");
        events.LogText("Zapis bloku 2...\r\n");
        events.Progress(45, 100);
        done.wait();
        return OperationResult{};
    };
    window.SetModuleOperations(operations);
    QEventLoop loop;
    QObject::connect(&window, &CConsoleDialog::operationFinished, &loop, &QEventLoop::quit);
    window.SendToModule();
    QTimer::singleShot(300, [&] {
        Save(&window, path);
        photographed.set_value();
    });
    loop.exec();
    window.SetModuleOperations(SerialModuleOperations());
    return QFileInfo::exists(path);
}

// A tile as the window's logic makes it of its port's states, the last of them `state`.
StationTile Tile(const char* slot, int port, station::PortState state) {
    const std::string device = "/dev/ttyUSB" + std::to_string(port);
    StationTile tile = FirstTile(slot, device);
    if (state.phase == station::PortPhase::Done || state.phase == station::PortPhase::Failed) {
        tile = NextTile(tile, {.phase = station::PortPhase::Verifying, .unit = state.unit});
    }
    return NextTile(tile, state);
}

// The station window set up for eight ports, then in the middle of a run: made-up states shown
// through its view, as no module is at hand here.
bool ShootStation(const QDir& folder) {
    CStationDialog::Options options;
    options.listPorts = [] { return std::vector<PortDescription>{}; };
    CStationDialog window(std::string{}, nullptr, std::move(options));
    StationWindowView& view = window.View();
    const std::string job = "/home/serwis/zadania/hala-2/";
    StationSetupView setup{"",
                           job + "site.tkn",
                           job + "partia-12.csv",
                           "Windows-1250",
                           "120 modułów",
                           job + "dziennik.sqlite",
                           "Hala 2, stół 1",
                           {},
                           {}};
    const char* labels[] = {"A1", "A2", "A3", "A4", "B1", "B2", "B3", "B4"};
    for (int n = 0; n < 8; ++n) {
        setup.ports.push_back(
            {"/dev/ttyUSB" + std::to_string(n), "FTDI FT232R USB UART", true, true, labels[n]});
    }
    setup.ports.push_back({"/dev/ttyACM0", "Arduino Uno", true, false, ""});
    view.ShowSetup(setup);
    view.ShowMode(StationMode::Setup);
    ui::Control<QWidget>(&window, station_ids::kStartButton)->setEnabled(true);
    window.show();
    bool ok = Save(&window, folder.filePath(QStringLiteral("station-setup.png")));

    view.ShowMode(StationMode::Running);
    view.ShowTileCount(8);
    using station::PortPhase;
    const StationTile tiles[] = {
        Tile("A1", 0, {.phase = PortPhase::WritingBlock, .unit = "A-041", .block = 2}),
        Tile("A2", 1, {.phase = PortPhase::Done, .unit = "A-038"}),
        Tile("A3", 2, {.phase = PortPhase::WritingBlock, .unit = "A-042", .block = 1}),
        Tile("A4", 3,
             {.phase = PortPhase::Failed,
              .unit = "A-036",
              .outcome = station::UnitOutcome::Verification,
              .message = "Błąd weryfikacji 2"}),
        Tile("B1", 4, {.phase = PortPhase::Done, .unit = "A-039"}),
        Tile("B2", 5, {.phase = PortPhase::Verifying, .unit = "A-043"}),
        Tile("B3", 6, {.phase = PortPhase::WaitingForModule}),
        Tile("B4", 7, {.phase = PortPhase::Done, .unit = "A-040"}),
    };
    for (std::size_t n = 0; n < std::size(tiles); ++n) {
        view.ShowTile(n, tiles[n]);
    }
    view.ShowTallies({.programmed = 37,
                      .failed = 1,
                      .left = 79,
                      .inHand = 3,
                      .rate = "118 szt./h",
                      .elapsed = "0:19:02",
                      .expectedEnd = "14:35"});
    view.ShowOtherStations({{"Hala 2, stół 2", 41, 0, 4}});
    // The buttons as a run has them.
    ui::Control<QWidget>(&window, station_ids::kStartButton)->setEnabled(false);
    for (const int id : {station_ids::kFinishCurrentButton, station_ids::kInterruptButton,
                         station_ids::kReportButton}) {
        ui::Control<QWidget>(&window, id)->setEnabled(true);
    }
    ok = Save(&window, folder.filePath(QStringLiteral("station-running.png"))) && ok;
    window.View().ShowMode(StationMode::Setup);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The pictures show the windows as the product's Polish operators see them, whatever the
    // language of the machine that makes them.
    telikon::SetTextLanguage("pl");
    QApplication::setWindowIcon(ui::IconResource(ui::kApplicationIconId));
    if (argc < 2) {
        std::fprintf(stderr, "usage: telikon-screenshots <output folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        return 1;
    }

    CConsoleDialog main(std::string{});
    main.show();
    bool ok = Save(&main, folder.filePath(QStringLiteral("main-window.png")));
    ok =
        ShootSendInProgress(main, folder.filePath(QStringLiteral("main-window-sending.png"))) && ok;

    const std::vector<ModalShot> shots = {
        {"about-box.png", [](CConsoleDialog& window) { window.ShowAbout(); }},
        {"general-settings.png",
         [](CConsoleDialog& window) { window.OpenEditor(EditorKind::GeneralSettings); }},
        {"input-lines.png",
         [](CConsoleDialog& window) { window.OpenEditor(EditorKind::InputLines); }},
        {"sms-texts.png", [](CConsoleDialog& window) { window.OpenEditor(EditorKind::SmsTexts); }},
        {"reports.png", [](CConsoleDialog& window) { window.OpenEditor(EditorKind::Reports); }},
        {"sms-codes.png", [](CConsoleDialog& window) { RunSmsCodesList(&window); }},
        {"assign-ports.png", [](CConsoleDialog& window) { window.AssignPorts(); }},
    };
    for (const ModalShot& shot : shots) {
        auto pending = std::make_shared<PendingShot>();
        pending->path = folder.filePath(QString::fromLatin1(shot.file));
        ShootNextModal(pending);
        shot.open(main);
        pending->active = false;
        if (!pending->shot) {
            std::printf("skipped %s (no window opened)\n", shot.file);
        }
        ok = ok && (!pending->shot || pending->saved);
    }
    ok = ShootStation(folder) && ok;
    return ok ? 0 : 1;
}
