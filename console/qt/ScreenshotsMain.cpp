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
#include "Editors.h"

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

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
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
    return ok ? 0 : 1;
}
