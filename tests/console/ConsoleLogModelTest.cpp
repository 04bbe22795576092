/*
 * Checks ConsoleLogModel, which keeps a log string apart from the text of a pane. Show copies the
 * string into the pane, AppendToPane writes at the pane's selection, Capture takes the pane text
 * into the string, and ClearPane and ForceShow act on the pane alone. Each test drives one model
 * through these calls in a set order, then compares PaneText, LogString and the selection.
 */
#include <QTest>
#include <string>

#include "ConsoleLogModel.h"
#include "TestRegistry.h"

using telikon::ConsoleLogModel;

class ConsoleLogModelTest : public QObject {
    Q_OBJECT

  private slots:
    // A show leaves the pane alone only when the string is short and the pane already holds it.
    void showSetsThePaneUnlessShortAndEqual_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("paneSet");
        // An empty pane equals an empty string, so Show returns false and leaves nothing to set.
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("255 ASCII") << QByteArray(255, 'a') << false;
        QTest::newRow("256 ASCII") << QByteArray(256, 'a') << true;
        // 255 characters of two bytes each: characters count, not bytes.
        QTest::newRow("255 Polish") << QString(255, u'ł').toUtf8() << false;
        QTest::newRow("256 Polish") << QString(256, u'ł').toUtf8() << true;
    }
    void showSetsThePaneUnlessShortAndEqual() {
        QFETCH(QByteArray, text);
        QFETCH(bool, paneSet);
        ConsoleLogModel log;
        // Capture first makes the string equal to the pane, so length alone decides Show's result.
        // SelectAllPane then shows whether Show rewrote the pane, because a rewrite moves the
        // caret back to 0.
        log.AppendToPane(text.toStdString());
        log.Capture();
        log.SelectAllPane();
        QCOMPARE(log.Show(), paneSet);
        QCOMPARE(log.PaneText(), text.toStdString());
        // A pane that was set has its caret at the start; one left alone keeps its selection.
        QCOMPARE(log.SelectionEnd(), paneSet ? 0u : static_cast<std::size_t>(text.size()));
    }

    void textAppendedToThePaneLivesUntilTheNextShowUnlessCaptured() {
        ConsoleLogModel log;
        log.SetLogString("stare\r\n");
        log.Show();
        log.SelectAllPane();
        log.AppendToPane("Otwarcie portu COM1\r\n");  // replaces the selected text
        log.AppendToPane("Nawiązywanie połączenia...\r\n");
        QCOMPARE(log.PaneText(),
                 std::string("Otwarcie portu COM1\r\nNawiązywanie połączenia...\r\n"));
        // Writing to the pane never reaches the string without Capture.
        QCOMPARE(log.LogString(), std::string("stare\r\n"));

        // A copy, so the captured and uncaptured paths start from the same pane and string.
        ConsoleLogModel captured = log;
        captured.Capture();
        captured.AppendToLogString("x\r\n");
        captured.Show();
        QCOMPARE(captured.PaneText(),
                 std::string("Otwarcie portu COM1\r\nNawiązywanie połączenia...\r\nx\r\n"));

        // Without Capture the next Show puts the string back, and both appended pane lines are
        // lost.
        log.AppendToLogString("x\r\n");
        log.Show();
        QCOMPARE(log.PaneText(), std::string("stare\r\nx\r\n"));
    }

    void clearEmptiesThePaneAndLeavesTheString() {
        ConsoleLogModel log;
        log.SetLogString("a\r\n");
        log.Show();
        log.ClearPane();
        QCOMPARE(log.PaneText(), std::string());
        QCOMPARE(log.LogString(), std::string("a\r\n"));
        // After ClearPane, appends concatenate from an empty pane.
        log.AppendToPane("b");
        log.AppendToPane("c\r\n");
        QCOMPARE(log.PaneText(), std::string("bc\r\n"));
    }

    void forceShowAlwaysSetsThePane() {
        ConsoleLogModel log;
        log.SetLogString("a\r\n");
        log.Show();
        log.SelectAllPane();
        // Pane and string are equal and short here, a case where Show would leave the pane alone.
        log.ForceShow();
        QCOMPARE(log.SelectionStart(), 0u);
        QCOMPARE(log.SelectionEnd(), 0u);
    }
};

TELIKON_REGISTER_TEST(ConsoleLogModelTest)
#include "ConsoleLogModelTest.moc"
