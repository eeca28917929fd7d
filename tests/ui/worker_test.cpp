// Runs off the user-interface thread: the windows keep painting while the
// operation works, its reports arrive in order, a notice holds it, every way
// it can end leaves the window usable, and closing the window asks whether to
// stop it.
#include "ui_test_support.hpp"

#include "support/temp_dir.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace diskorra;
using namespace diskorra::ui;
using namespace diskorra::ui::test;
using diskorra::test::TempDir;

namespace {


// Where a job waits until the test opens it.
class Gate {
public:
    void wait() {
        std::unique_lock lock(mutex_);
        reached_ = true;
        opened_.wait(lock, [&] { return open_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    bool reached() {
        std::lock_guard lock(mutex_);
        return reached_;
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool reached_ = false;
    bool open_ = false;
};

using Job = std::function<bool(ReportSink&)>;

// A job that reports it is working and goes on until it is let go or asked to stop.
// Shared with the worker, which may outlive a test that failed early.
struct StoppableJob {
    std::atomic<bool> letGo = false;
    std::atomic<bool> sawStop = false;
    std::atomic<bool> returned = false;

    bool operator()(ReportSink& sink) {
        sink.setStatus("working");
        sink.refresh();
        try {
            while (!letGo) {
                checkCancelled(sink);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        } catch (const OperationCancelled&) {
            sawStop = true;
            returned = true;
            throw;
        }
        returned = true;
        return true;
    }
};

} // namespace

class WorkerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> temp;
    std::unique_ptr<TestProgram> program;
    std::unique_ptr<Gate> gate;

    TForm1& form1() { return program->windows->form1; }
    QString label(const char* name) { return control<QLabel>(form1(), name)->text(); }
    QProgressBar* bar() { return control<QProgressBar>(form1(), "ProgressBar2"); }
    QPlainTextEdit* memo() { return control<QPlainTextEdit>(program->windows->form4, "Memo1"); }

    // Paths that pass the checks, so a click starts job (for either button).
    void start(const char* button, Job job) {
        diskorra::test::writeFile(*temp / "game.iso", "not read by the test's jobs");
        diskorra::test::makeDirs(*temp / "dir");
        control<QLineEdit>(form1(), "Edit1")->setText(qs(*temp / "game.iso"));
        control<QLineEdit>(form1(), "Edit2")->setText(qs(*temp / "dir"));
        control<QLineEdit>(form1(), "Edit3")->setText(qs(*temp / "dir"));
        control<QLineEdit>(form1(), "Edit4")->setText(qs(*temp / "out.iso"));
        form1().setOperations({[job](const std::string&, const std::string&, ReportSink& sink) { return job(sink); },
                               [job](const std::string&, const std::string&, ReportSink& sink) { job(sink); }});
        QTest::mouseClick(control<QPushButton>(form1(), button), Qt::LeftButton);
    }

private slots:
    void init() {
        temp = std::make_unique<TempDir>();
        gate = std::make_unique<Gate>();
        program = std::make_unique<TestProgram>();
        QVERIFY(program->showMainWindow());
    }
    void cleanup() {
        // A job still waiting after a failed check is let go, so the program can stop it.
        gate->open();
        program.reset();
        gate.reset();
        temp.reset();
    }

    // While the worker waits inside its run, the event loop repaints the window
    // and the console with what the reports so far set, in the order they came.
    void paintsWhileTheWorkerRuns() {
        program->windows->form4.show();
        QVERIFY(QTest::qWaitForWindowExposed(&program->windows->form4));
        Gate& waitHere = *gate;
        const auto waiting = [&] { return waitHere.reached() ? QStringLiteral(" (worker waiting)") : QString(); };
        PaintProbe detail(control<QWidget>(form1(), "Label8"), [&] { return label("Label8") + waiting(); });
        PaintProbe progress(bar(), [&] { return QString::number(bar()->value()) + waiting(); });
        PaintProbe console(memo()->viewport(), [&] { return memo()->toPlainText().section('\n', -1) + waiting(); });

        start("Button5", [&waitHere](ReportSink& sink) {
            for (int step = 1; step <= 3; ++step) {
                sink.setDetail("step " + std::to_string(step));
                sink.refresh();
                sink.setProgressMax(3);
                sink.setProgressPosition(step);
                sink.debugLog("line " + std::to_string(step));
            }
            waitHere.wait();
            return true;
        });
        QVERIFY(QTest::qWaitFor([&] { return gate->reached(); }));
        QCOMPARE(detail.changes().filter(QRegularExpression("^step \\d$")), (QStringList{"step 1", "step 2", "step 3"}));
        QCOMPARE(progress.changes().filter(QRegularExpression("^[1-9]$")), (QStringList{"1", "2", "3"}));
        QVERIFY(memo()->toPlainText().endsWith("line 1\nline 2\nline 3"));

        // As when the windows are uncovered: the paints come from the event loop, not from a report.
        form1().update();
        program->windows->form4.update();
        QVERIFY(QTest::qWaitFor([&] { return detail.seen.contains("step 3 (worker waiting)"); }));
        QVERIFY(QTest::qWaitFor([&] { return progress.seen.contains("3 (worker waiting)"); }));
        QVERIFY(QTest::qWaitFor([&] { return console.seen.contains("line 3 (worker waiting)"); }));
        QVERIFY(form1().operationRunning());
        QCOMPARE(enabledStates(form1()), QStringLiteral("0000000000"));

        gate->open();
        QVERIFY(waitForRunEnd(form1()));
        QCOMPARE(program->dialogs.messages().size(), 1);
        QCOMPARE(program->dialogs.messages()[0].text, kExtracted);
        QCOMPARE(enabledStates(form1()), QStringLiteral("1111111111"));
    }

    // A notice holds the operation until it is dismissed.
    void noticeHoldsTheWorker() {
        auto pastNotice = std::make_shared<std::atomic<bool>>(false);
        QList<bool> pastWhileUp;
        QStringList statesWhileUp;
        program->dialogs.onMessage = [&](const Shown&) {
            QTest::qWait(100); // time enough for a worker that was not held to run on
            pastWhileUp << pastNotice->load();
            statesWhileUp << enabledStates(form1());
        };
        start("Button5", [pastNotice](ReportSink& sink) {
            sink.notice("Not a valid XBOX ISO File.\rPlease check your filename.", "Extract ISO Notice:");
            *pastNotice = true;
            return false;
        });
        QVERIFY(waitForRunEnd(form1()));
        QCOMPARE(pastWhileUp, QList<bool>{false});
        QCOMPARE(statesWhileUp, QStringList{"0000000000"});
        QVERIFY(*pastNotice);
        QCOMPARE(program->dialogs.messages().size(), 1); // no success after it
        QCOMPARE(program->dialogs.messages()[0].caption, QStringLiteral("Extract ISO Notice:"));
    }

    // Every way a run ends gives the window back with the bar at 0 and the status
    // line saying how it ended; only a failure is reported as one, with the host's reason.
    void outcomes_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("message"); // empty: none
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("status");
        const QString notExtracted = QStringLiteral("ISO File not extracted.");
        const QString notCreated = QStringLiteral("ISO File not created.");
        QTest::newRow("extracted") << "Button5" << "return true" << kExtracted << "Extract ISO Notice:" << kExtracted;
        QTest::newRow("not an image") << "Button5" << "return false" << "" << "" << notExtracted;
        QTest::newRow("extraction failed") << "Button5" << "throw" << "Cannot create file x" << "DISKORRA" << notExtracted;
        QTest::newRow("extraction failed, with the host's reason")
            << "Button5" << "throw with reason" << "Cannot create file x: Read-only file system" << "DISKORRA" << notExtracted;
        QTest::newRow("extraction cancelled") << "Button5" << "cancel" << "" << ""
                                              << "Extraction stopped: the target directory holds an incomplete tree.";
        QTest::newRow("created") << "Button6" << "return true" << kCreated << "Create ISO Notice:" << kCreated;
        QTest::newRow("build failed") << "Button6" << "throw" << "Cannot create file x" << "DISKORRA" << notCreated;
        QTest::newRow("build cancelled") << "Button6" << "cancel" << "" << "" << "Build stopped: no image was written.";
    }
    void outcomes() {
        QFETCH(QString, button);
        QFETCH(QString, ending);
        QFETCH(QString, message);
        QFETCH(QString, caption);
        QFETCH(QString, status);
        start(qPrintable(button), [ending](ReportSink& sink) {
            sink.setStatus("working");
            sink.setProgressMax(10);
            sink.setProgressPosition(5);
            if (ending == "throw") throw ImageError(ErrorKind::Host, "Cannot create file x");
            if (ending == "throw with reason") throw ImageError(ErrorKind::Host, "Cannot create file x", "Read-only file system");
            if (ending == "cancel") throw OperationCancelled();
            return ending == "return true";
        });
        QVERIFY(waitForRunEnd(form1()));
        const QList<Shown> shown = program->dialogs.messages();
        QCOMPARE(shown.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QCOMPARE(shown[0].text, message);
            QCOMPARE(shown[0].caption, caption);
            QCOMPARE(shown[0].icon, caption == "DISKORRA" ? MessageIcon::Stop : MessageIcon::None);
        }
        QCOMPARE(label("Label7"), status);
        QCOMPARE(bar()->value(), 0);
        QCOMPARE(enabledStates(form1()), QStringLiteral("1111111111"));
        QVERIFY(form1().isVisible());
    }

    // Closing the window during a run asks; Yes stops the operation and then ends the program, No lets it go on.
    void closeDuringRun_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void closeDuringRun() {
        QFETCH(bool, yes);
        auto job = std::make_shared<StoppableJob>();
        QSignalSpy closed(&form1(), &TForm1::closed);
        bool returnedAtClose = false;
        QObject context;
        connect(&form1(), &TForm1::closed, &context, [&] { returnedAtClose = job->returned; });
        start("Button6", [job](ReportSink& sink) { return (*job)(sink); });
        QVERIFY(QTest::qWaitFor([&] { return label("Label7") == "working"; }));

        program->dialogs.answers = {yes};
        form1().close();
        QCOMPARE(program->dialogs.questions().size(), 1);
        QCOMPARE(program->dialogs.questions()[0].caption, QStringLiteral("DISKORRA"));
        // Either way the window stays until the operation has stopped.
        QVERIFY(form1().isVisible());
        QCOMPARE(closed.count(), 0);
        form1().close(); // asked once is enough while it stops; with No, the question comes again
        QCOMPARE(program->dialogs.questions().size(), yes ? 1 : 2);

        if (yes) {
            QVERIFY(QTest::qWaitFor([&] { return closed.count() == 1; }));
            QVERIFY(job->sawStop);
            QVERIFY(returnedAtClose);
            QVERIFY(!form1().isVisible());
            QVERIFY(program->dialogs.messages().isEmpty()); // a stop asked for is no failure
            return;
        }
        QVERIFY(form1().operationRunning());
        job->letGo = true;
        QVERIFY(waitForRunEnd(form1()));
        QVERIFY(!job->sawStop);
        QCOMPARE(closed.count(), 0);
        QVERIFY(form1().isVisible());
        QCOMPARE(program->dialogs.messages().size(), 1);
        QCOMPARE(program->dialogs.messages()[0].text, kCreated);
        // Once idle, the window closes without asking.
        form1().close();
        QCOMPARE(closed.count(), 1);
        QCOMPARE(program->dialogs.questions().size(), 2);
    }

    // The windows going away in the middle of a run stop it and wait for it.
    void windowsGoneDuringRun() {
        auto job = std::make_shared<StoppableJob>();
        start("Button5", [job](ReportSink& sink) { return (*job)(sink); });
        QVERIFY(QTest::qWaitFor([&] { return label("Label7") == "working"; }));
        program.reset();
        QVERIFY(job->returned);
        QVERIFY(job->sawStop);
    }
};

QTEST_MAIN(WorkerTest)
#include "worker_test.moc"
