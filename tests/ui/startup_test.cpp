// Start-up: the disclaimer comes first and its answer decides whether the
// program goes on; the first argument decides whether the console shows.
#include "ui_test_support.hpp"

#include "ui/command_line.hpp"
#include "ui/under_wine.hpp"
#include "ui/ui_fonts.hpp"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace diskorra::ui;
using namespace diskorra::ui::test;

namespace {

// Drives the program's start through its windows and checks which of them end up visible. The
// start-up rows script one answer to the disclaimer, show the main window and compare the outcome
// with the row's flags. Other tests feed argument lists to the command line functions directly,
// without a disclaimer to answer. The text engine test changes a process-wide environment variable
// and puts it back, so the tests stay independent of their order. The last test follows the
// console and the main window until both are closed.
enum class Answer { Accept, Cancel, CloseBox, EnterAtOnce, SpaceAtOnce, EscapeThenAccept };

// Runs while the disclaimer is up and gives it one user action. The key actions go to whichever
// child has the focus, not to a chosen button, so they test what the disclaimer does with its
// initial focus. That child must exist, as the pointer is used unchecked.
void answer(QWidget* disclaimer, Answer how) {
    auto* accept = control<QPushButton>(*disclaimer, QStringLiteral("Button2"));
    auto* cancel = control<QPushButton>(*disclaimer, QStringLiteral("Button1"));
    switch (how) {
    case Answer::Accept: QTest::mouseClick(accept, Qt::LeftButton); break;
    case Answer::Cancel: QTest::mouseClick(cancel, Qt::LeftButton); break;
    case Answer::CloseBox: disclaimer->close(); break;
    case Answer::EnterAtOnce: QTest::keyClick(disclaimer->focusWidget(), Qt::Key_Return); break;
    case Answer::SpaceAtOnce: QTest::keyClick(disclaimer->focusWidget(), Qt::Key_Space); break;
    // If Escape did close the disclaimer, no click follows, and the row then fails because the
    // main window was expected to show.
    case Answer::EscapeThenAccept:
        QTest::keyClick(disclaimer->focusWidget(), Qt::Key_Escape);
        // Esc is no cancel: the disclaimer stays until a button answers it.
        if (disclaimer->isVisible()) QTest::mouseClick(accept, Qt::LeftButton);
        break;
    }
}

} // namespace

// Lets test rows store an Answer in a column and fetch it again. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace and before the first use of the type
// as a column.
Q_DECLARE_METATYPE(Answer)

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void startup_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Answer>("how");
        QTest::addColumn<bool>("mainShown");
        QTest::addColumn<bool>("consoleShown");
        QTest::newRow("accept, no argument") << QStringList{} << Answer::Accept << true << false;
        QTest::newRow("accept, --debug") << QStringList{"--debug"} << Answer::Accept << true << true;
        QTest::newRow("accept, upper case") << QStringList{"--DEBUG"} << Answer::Accept << true << true;
        // The switch is compared as a whole word in any letter case. An extra "x" after it changes
        // nothing, but an "x" before it means the console stays hidden.
        QTest::newRow("accept, mixed case") << QStringList{"--DeBuG", "x"} << Answer::Accept << true << true;
        QTest::newRow("accept, second argument") << QStringList{"x", "--debug"} << Answer::Accept << true << false;
        QTest::newRow("accept, other argument") << QStringList{"--debugger"} << Answer::Accept << true << false;
        QTest::newRow("accept, single dash") << QStringList{"-debug"} << Answer::Accept << true << false;
        QTest::newRow("escape does not cancel") << QStringList{"--debug"} << Answer::EscapeThenAccept << true << true;
        // The refusal rows all pass --debug, so a console that opened in spite of the refusal
        // would be noticed.
        QTest::newRow("cancel") << QStringList{"--debug"} << Answer::Cancel << false << false;
        QTest::newRow("close box") << QStringList{"--debug"} << Answer::CloseBox << false << false;
        // Return and Space straight after opening must both refuse, so a stray key press cannot
        // accept the disclaimer.
        QTest::newRow("enter at once cancels") << QStringList{"--debug"} << Answer::EnterAtOnce << false << false;
        QTest::newRow("space at once cancels") << QStringList{"--debug"} << Answer::SpaceAtOnce << false << false;
    }
    void startup() {
        QFETCH(QStringList, arguments);
        QFETCH(Answer, how);
        QFETCH(bool, mainShown);
        QFETCH(bool, consoleShown);
        TestProgram program(arguments);
        ProgramWindows& w = *program.windows;
        // The spy is connected before the window is shown, because a refusal closes the main
        // window while show() is still running.
        QSignalSpy closed(&w.form1, &TForm1::closed);

        bool disclaimerFirst = false;
        QWidget* modal = nullptr;
        // The handler must be in place before show(), which does not return until the disclaimer
        // has been answered. It writes to this function's locals by reference.
        onNextModal([&](QWidget* shown) {
            modal = shown;
            // Visibility is read before the answer is given, since accepting is what brings the
            // other windows up.
            disclaimerFirst = !w.form1.isVisible() && !w.form4.isVisible();
            answer(shown, how);
        });
        w.form1.show();

        // If no modal window appeared, modal is still null and the test fails here.
        QCOMPARE(modal, static_cast<QWidget*>(&w.form3));
        QVERIFY2(disclaimerFirst, "another window came up before the disclaimer");
        QVERIFY(!w.form3.isVisible());
        QCOMPARE(w.form1.isVisible(), mainShown);
        QCOMPARE(w.form4.isVisible(), consoleShown);
        // A refused disclaimer closes the main window, which ends the program.
        QCOMPARE(closed.count(), mainShown ? 0 : 1);
    }

    // The program reads its command line as typed, Qt's own options included: only the first argument counts.
    void firstArgumentAsTyped_data() {
        QTest::addColumn<QStringList>("typed"); // after the program name
        QTest::addColumn<bool>("consoleShown");
        QTest::newRow("a Qt option first") << QStringList{"-style", "fusion", "--debug"} << false;
        QTest::newRow("the platform option first") << QStringList{"-platform", "offscreen", "--DEBUG"} << false;
        QTest::newRow("switch before a Qt option") << QStringList{"--debug", "-style", "fusion"} << true;
        QTest::newRow("switch alone") << QStringList{"--Debug"} << true;
        QTest::newRow("non-ASCII first") << QStringList{"--d\u00e9bug", "--debug"} << false;
        QTest::newRow("nothing") << QStringList{} << false;
    }
    void firstArgumentAsTyped() {
        QFETCH(QStringList, typed);
        QFETCH(bool, consoleShown);
        // argv only borrows pointers into these byte arrays, so they are all filled in first and
        // must outlive the call below.
        std::vector<QByteArray> bytes{"diskorra"};
        for (const QString& argument : typed) bytes.push_back(argument.toLocal8Bit());
        std::vector<const char*> argv;
        for (const QByteArray& b : bytes) argv.push_back(b.constData());
        // The closing null follows the argv convention and is not counted: "--debug", "-style",
        // "fusion" give a count of 4 and five pointers.
        argv.push_back(nullptr);

        const QStringList arguments = commandLineArguments(int(bytes.size()), argv.data());
        // The program name is dropped and the rest comes back unchanged and in order, so a count
        // of 4 yields three strings.
        QCOMPARE(arguments, typed);
        TestProgram program(arguments);
        QVERIFY(program.showMainWindow());
        QCOMPARE(program.windows->form4.isVisible(), consoleShown);
    }

    // Only "--help", "-h" and "--version" as typed first are answered without a window.
    void startAnswer_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("answerStart"); // empty: the windows start
        const QString help = QStringLiteral("Usage: diskorra [--debug]\n");
        const QString version = QStringLiteral("diskorra " DISKORRA_TEST_VERSION "\n");
        QTest::newRow("--help") << QStringList{"--help"} << help;
        QTest::newRow("-h") << QStringList{"-h", "x"} << help;
        QTest::newRow("--version") << QStringList{"--version"} << version;
        QTest::newRow("nothing") << QStringList{} << QString();
        QTest::newRow("--debug") << QStringList{"--debug", "--help"} << QString();
        QTest::newRow("second argument") << QStringList{"x", "--version"} << QString();
        QTest::newRow("a Qt option first") << QStringList{"-style", "fusion", "--help"} << QString();
        // Letter case matters here, unlike for the debug switch: "--HELP" starts the windows,
        // while "--DEBUG" still opens the console.
        QTest::newRow("other case") << QStringList{"--HELP"} << QString();
        QTest::newRow("longer word") << QStringList{"--versions"} << QString();
    }
    void startAnswer() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, answerStart);
        // The qualified name is needed, as plain startAnswer would mean this test slot and not the
        // function under test.
        const std::optional<QString> answer = diskorra::ui::startAnswer(arguments);
        // An empty expectation stands for no answer at all, so an answer holding an empty string
        // would fail.
        QCOMPARE(answer.has_value(), !answerStart.isEmpty());
        if (answer) {
            // Only the beginning is compared, which leaves the usage text free to go on after its
            // first line.
            QVERIFY2(answer->startsWith(answerStart), qPrintable(*answer));
            QVERIFY(answer->endsWith(QLatin1Char('\n')));
        }
    }

    // FreeType draws the text under Wine only; a Windows of Microsoft's keeps its
    // own engine, and a platform the user names is kept everywhere.
    void textEngine_data() {
        QTest::addColumn<QByteArray>("named"); // QT_QPA_PLATFORM before the start; empty: unset
        QTest::addColumn<QByteArray>("chosen");
#ifdef DISKORRA_TEST_UNDER_WINE
        // The expected value depends on how the test was built, and the test first checks that the
        // running system agrees with that build.
        const QByteArray unnamed = "windows:fontengine=freetype";
#else
        const QByteArray unnamed;
#endif
        QTest::newRow("none named") << QByteArray() << unnamed;
        QTest::newRow("named by the user") << QByteArray("windows") << QByteArray("windows");
    }
    void textEngine() {
        QFETCH(QByteArray, named);
        QFETCH(QByteArray, chosen);
#ifdef DISKORRA_TEST_UNDER_WINE
        QVERIFY(runningUnderWine());
#else
        QVERIFY(!runningUnderWine());
#endif
        const QByteArray before = qgetenv("QT_QPA_PLATFORM");
        // Kept separately because qgetenv gives an empty array both for an unset variable and for
        // one set to nothing.
        const bool wasSet = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
        if (named.isEmpty()) qunsetenv("QT_QPA_PLATFORM");
        else qputenv("QT_QPA_PLATFORM", named);
        chooseTextEngine();
        const QByteArray after = qgetenv("QT_QPA_PLATFORM");
        const bool setAfter = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
        // The old state is restored before the comparisons, since a failing QCOMPARE returns at
        // once and would leave the changed variable to later tests.
        if (wasSet) qputenv("QT_QPA_PLATFORM", before);
        else qunsetenv("QT_QPA_PLATFORM");
        // Tells a variable left unset from one set to an empty value, which the comparison of the
        // contents alone would let pass.
        QCOMPARE(setAfter, !chosen.isEmpty());
        QCOMPARE(after, chosen);
    }

    // The console, once closed, hides and takes no more lines.
    void consoleClosedTakesNoLines() {
        TestProgram program({QStringLiteral("--debug")});
        ProgramWindows& w = *program.windows;
        QVERIFY(program.showMainWindow());
        QVERIFY(w.form4.isVisible());
        auto* memo = control<QPlainTextEdit>(w.form4, QStringLiteral("Memo1"));
        w.form1.debugLog("shown");
        w.form1.debugLog("");
        QCOMPARE(memo->toPlainText(), QStringLiteral("MIRVALDE - DISKORRA - DEBUG OUTPUT\n\nshown\n"));
        w.form4.close();
        QVERIFY(!w.form4.isVisible());
        // The main window still takes the call after the console is closed. The memo, which
        // outlives the closing, must read exactly as before.
        w.form1.debugLog("lost");
        QCOMPARE(memo->toPlainText(), QStringLiteral("MIRVALDE - DISKORRA - DEBUG OUTPUT\n\nshown\n"));
        QVERIFY(w.form1.isVisible());

        // Closing the main window is what ends the program.
        QSignalSpy closed(&w.form1, &TForm1::closed);
        // Closing the console has left the main window visible, so the single signal counted comes
        // from this call.
        w.form1.close();
        QCOMPARE(closed.count(), 1);
    }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
