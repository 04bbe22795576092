// The window's ports in a umockdev test bed (run through umockdev-wrapper): the assignment
// dialog, the port radios' descriptions following adapters as they come and go, and the log's
// hint at an adapter that is not the selected port.

// glib first: Qt defines "signals" as a word of its own, which glib uses as a name.
#include "AdapterTestbed.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "CAssignPortsDialog.h"
#include "ConsoleTestSupport.h"
#include "FarEndModule.h"
#include "PortAssignments.h"
#include "PortWatch.h"
#include "TestRegistry.h"

using namespace telikon;
using namespace console_test;
namespace ids = console_ids;

namespace {

const QString kFtdiText = QStringLiteral("/dev/ttyUSB0 – FTDI FT232R USB UART (A10K1234)");
const QString kProlificText =
    QStringLiteral("/dev/ttyUSB1 – Prolific Technology Inc. USB-Serial Controller");
const QString kProlificAbsent =
    QString::fromLatin1(test::kProlificById) + QStringLiteral(" – urządzenie nieobecne");

QRadioButton* Radio(const CConsoleDialog& window, int number) {
    return ui::Control<QRadioButton>(&window, ids::kPortRadios[number - 1]);
}

// Runs `act` on the assignment dialog once it is up; a dialog still open afterwards (a failed
// check) is cancelled, so that a failure never hangs the run.
void OnNextDialog(std::function<void(CAssignPortsDialog*)> act) {
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* dialog = qobject_cast<CAssignPortsDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            QFAIL("no assignment dialog came up");
            return;
        }
        act(dialog);
        if (dialog->isVisible()) {
            dialog->reject();
        }
    });
}

PortAssignments Stored() {
    PortAssignments stored;
    if (!LoadPortAssignments(PortAssignmentsPath(), stored).ok()) {
        qFatal("ports.json unreadable");
    }
    return stored;
}

// A version request that ends as `failure` does, without touching a port.
ModuleOperationSet VersionEndingAs(OperationFailure failure) {
    ModuleOperationSet operations;
    operations.version = [failure](const PortName&, OperationEvents& events) {
        events.LogStarted(LogStart::ReplaceOnFirstText);
        events.LogText("Otwarcie portu COM1\r\n");
        OperationResult result;
        result.failure = failure;
        return result;
    };
    return operations;
}

}  // namespace

class PortsTestbedTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> config_;
    std::unique_ptr<test::AdapterTestbed> bed_;

  private slots:
    void init() {
        config_ = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", config_->path().toUtf8());
        for (int n = 1; n <= kPortNumbers; ++n) {
            qunsetenv(QStringLiteral("TELIKON_COM%1").arg(n).toLatin1());
        }
        bed_ = std::make_unique<test::AdapterTestbed>();
    }
    void cleanup() {
        bed_.reset();
        config_.reset();
    }

    // Keyboard: the menu item and each list through its label's mnemonic; a screen reader
    // hears each list by its port's name.
    void dialogAssignsTheChosenAdapterByItsStableLink() {
        CConsoleDialog window("");
        QCOMPARE(Radio(window, 3)->toolTip(),
                 QStringLiteral("COM3: /dev/ttyS2 – urządzenie nieobecne"));
        QCOMPARE(Radio(window, 1)->toolTip(), QStringLiteral("COM1: /dev/ttyS0 – serial"));

        QAction* item = ui::FindMenuAction(&window, ids::kAssignPortsCommand);
        QVERIFY(item != nullptr);
        QCOMPARE(item->text(), QStringLiteral("&Przypisz porty…"));
        bool inspected = false;
        OnNextDialog([&inspected](CAssignPortsDialog* dialog) {
            for (int n = 1; n <= kPortNumbers; ++n) {
                QComboBox* choice = dialog->Choice(n);
                QCOMPARE(choice->accessibleName(), QStringLiteral("COM%1").arg(n));
                QCOMPARE(choice->currentText(),
                         QStringLiteral("domyślny (/dev/ttyS%1)").arg(n - 1));
                QCOMPARE(choice->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
            }
            QCOMPARE(dialog->Choice(3)->count(), 3);  // default, ttyS0, the FTDI adapter
            QCOMPARE(dialog->Choice(3)->itemText(2), kFtdiText);
            QApplication::setActiveWindow(dialog);
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            QTest::keyClick(dialog, Qt::Key_3, Qt::AltModifier);
            QCOMPARE(QApplication::focusWidget(), dialog->Choice(3));
            QTest::keyClick(dialog->Choice(3), Qt::Key_Down);
            QTest::keyClick(dialog->Choice(3), Qt::Key_Down);
            QCOMPARE(dialog->Choice(3)->currentText(), kFtdiText);
            QCOMPARE(ui::Control<QPushButton>(dialog, kIdCancel)->text(), QStringLiteral("Anuluj"));
            inspected = true;
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        item->trigger();
        QVERIFY(inspected);

        QCOMPARE(Stored().For(3), std::string(test::kFtdiById));
        QCOMPARE(Radio(window, 3)->toolTip(), QStringLiteral("COM3: ") + kFtdiText);
        QCOMPARE(Radio(window, 3)->accessibleDescription(), QStringLiteral("COM3: ") + kFtdiText);
    }

    // The tool and the window share the assignments: the window shows the tool's change once
    // the user comes back to it.
    void toolAssignmentReachesTheWindow() {
        CConsoleDialog window("");
        window.show();
        // The terminal the user switches to.
        QWidget terminal;
        terminal.show();
        QApplication::setActiveWindow(&terminal);
        QVERIFY(QTest::qWaitForWindowActive(&terminal));
        QProcess tool;
        QSignalSpy done(&tool, &QProcess::finished);
        tool.start(QStringLiteral(TELIKON_EXECUTABLE),
                   {QStringLiteral("ports"), QStringLiteral("assign"), QStringLiteral("COM3"),
                    QStringLiteral("/dev/ttyUSB0")});
        QVERIFY(done.wait(10000));
        QCOMPARE(tool.exitCode(), 0);
        QCOMPARE(Stored().For(3), std::string(test::kFtdiById));

        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_COMPARE(Radio(window, 3)->toolTip(), QStringLiteral("COM3: ") + kFtdiText);
    }

    // A send through the adapter when it is pulled out in the middle of block 1 ends as on any
    // line that hangs up, and the window is usable again, its COM3 saying the device is absent.
    void adapterPulledOutDuringASend() {
        PortAssignments assignments;
        // By its node: the test bed cannot open a node through its by-id link.
        assignments.For(3) = "/dev/ttyUSB0";
        QVERIFY(SavePortAssignments(PortAssignmentsPath(), assignments).ok());
        const int farEnd = bed_->FarEnd("/dev/ttyUSB0");
        QVERIFY(farEnd >= 0);
        test::FarEndModule module(farEnd);
        MessageBoxRecorder boxes;
        CConsoleDialog window("");
        window.SelectPort(3);
        auto* pane = ui::Control<QPlainTextEdit>(&window, ids::kLogPane);
        bool pulled = false;
        connect(pane, &QPlainTextEdit::textChanged, this, [&] {
            if (!pulled && pane->toPlainText().contains(QStringLiteral("Zapis bloku 1"))) {
                pulled = true;
                bed_->PullOut(farEnd, bed_->ftdiSysPath(), test::kFtdiById);
            }
        });
        QSignalSpy finished(&window, &CConsoleDialog::operationFinished);
        window.SendToModule();
        QVERIFY(finished.wait(60000));
        QVERIFY(pulled);
        QCOMPARE(boxes.texts.count(QStringLiteral("Write error")), 1);
        QCOMPARE(boxes.texts.first(), QStringLiteral("Write error"));
        QVERIFY(!window.IsBusy());
        QVERIFY(ui::Control<QPushButton>(&window, ids::kSendButton)->isEnabled());
        QTRY_COMPARE(Radio(window, 3)->toolTip(),
                     QStringLiteral("COM3: /dev/ttyUSB0 – urządzenie nieobecne"));
    }

    void cancelStoresNothing() {
        CConsoleDialog window("");
        OnNextDialog([](CAssignPortsDialog* dialog) {
            dialog->Choice(3)->setCurrentIndex(2);
            emit dialog->Choice(3)->activated(2);
            ui::Control<QPushButton>(dialog, kIdCancel)->click();
        });
        window.AssignPorts();
        QVERIFY(!QFile::exists(QString::fromStdString(PortAssignmentsPath().string())));
    }

    void hotPlugReachesTheTooltipsAndTheOpenDialog() {
        PortAssignments assignments;
        assignments.For(4) = test::kProlificById;
        QVERIFY(SavePortAssignments(PortAssignmentsPath(), assignments).ok());
        CConsoleDialog window("");
        QCOMPARE(Radio(window, 4)->toolTip(), QStringLiteral("COM4: ") + kProlificAbsent);

        // The open dialog keeps the absent choice, so OK does not drop it unseen.
        CAssignPortsDialog dialog(window.Ports(), assignments, &window);
        QCOMPARE(dialog.Choice(4)->currentText(), kProlificAbsent);
        QCOMPARE(dialog.Choice(5)->count(), 3);

        const std::string prolific = bed_->AddProlific();
        bed_->Announce(prolific);
        QTRY_COMPARE(Radio(window, 4)->toolTip(), QStringLiteral("COM4: ") + kProlificText);
        QCOMPARE(Radio(window, 4)->accessibleDescription(),
                 QStringLiteral("COM4: ") + kProlificText);
        QCOMPARE(dialog.Choice(4)->currentText(), kProlificText);
        QCOMPARE(dialog.Choice(5)->count(), 4);

        bed_->Unplug(prolific, test::kProlificById);
        QTRY_COMPARE(Radio(window, 4)->toolTip(), QStringLiteral("COM4: ") + kProlificAbsent);
        QCOMPARE(dialog.Choice(4)->currentText(), kProlificAbsent);
        QCOMPARE(dialog.Choice(5)->count(), 3);
        QCOMPARE(dialog.Chosen(), assignments);
    }

    void hintNamesAnAdapterThatIsNotTheSelectedPort_data() {
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("hint");
        QTest::newRow("port not opened on COM1")
            << int(OperationFailure::PortNotOpened) << 1 << true;
        QTest::newRow("no module on COM1") << int(OperationFailure::NoConnection) << 1 << true;
        QTest::newRow("a module answered") << int(OperationFailure::None) << 1 << false;
        QTest::newRow("the adapter is the port")
            << int(OperationFailure::NoConnection) << 3 << false;
    }
    void hintNamesAnAdapterThatIsNotTheSelectedPort() {
        QFETCH(int, failure);
        QFETCH(int, selected);
        QFETCH(bool, hint);
        PortAssignments assignments;
        assignments.For(3) = test::kFtdiById;
        QVERIFY(SavePortAssignments(PortAssignmentsPath(), assignments).ok());
        CConsoleDialog window("");
        window.SetModuleOperations(VersionEndingAs(static_cast<OperationFailure>(failure)));
        window.SelectPort(selected);
        QSignalSpy finished(&window, &CConsoleDialog::operationFinished);
        window.QueryVersion();
        QVERIFY(finished.wait(5000));
        const std::string expected =
            std::string("Otwarcie portu COM1\r\n") +
            (hint ? "Wykryto adapter /dev/ttyUSB0 (FTDI FT232R USB UART, A10K1234): przypisz go "
                    "w menu Port COM.\r\n"
                  : "");
        QCOMPARE(window.Log().PaneText(), expected);
    }
};

TELIKON_REGISTER_TEST(PortsTestbedTest)

#include "PortsTestbedTest.moc"
