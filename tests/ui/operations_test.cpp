// Both operations run from the main window on small trees and images: path
// checks, controls disabled while running, texts, notices, failures, the
// console's trace, and the sink's painting.
#include "ui_test_support.hpp"

#include "host/fs.hpp"
#include "host/file_stream.hpp"
#include "image/image_error.hpp"
#include "support/container_writer.hpp"
#include "support/host_reasons.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#ifdef _WIN32
#include "host/text_windows.hpp"
#endif

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace diskorra;
using namespace diskorra::ui;
using namespace diskorra::ui::test;
using diskorra::test::Node;
using diskorra::test::TempDir;

namespace {

const QString kWaiting = QStringLiteral("Waiting for User-Interaction.");
const QString kNotExtracted = QStringLiteral("ISO File not extracted.");
const QString kNotCreated = QStringLiteral("ISO File not created.");

// A notice or an error as the one-line status labels show it.
QString oneLine(QString text) { return text.replace('\r', ' ').replace('\n', ' '); }

std::vector<Node> contentTree() {
    using diskorra::test::dirNode;
    using diskorra::test::fileNode;
    // big.bin moves the progress bar once, after its 20th chunk.
    return {fileNode("a.txt", "alpha"), fileNode("big.bin", std::string(20 * 16384 + 100, 'b')),
            dirNode("sub", {fileNode("inner.txt", "inner")})};
}

} // namespace

class OperationsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> temp;
    std::unique_ptr<WorkingDirectoryGuard> cwd;
    std::unique_ptr<TestProgram> program;

    TForm1& form1() { return program->windows->form1; }
    QLineEdit* edit(const char* name) { return control<QLineEdit>(form1(), name); }
    QString label(const char* name) { return control<QLabel>(form1(), name)->text(); }
    QProgressBar* bar() { return control<QProgressBar>(form1(), "ProgressBar2"); }
    void click(const char* button) { QTest::mouseClick(control<QPushButton>(form1(), button), Qt::LeftButton); }
    // Clicks an action button and lets its run, if the checks start one, go to its end.
    [[nodiscard]] bool run(const char* button) {
        click(button);
        return waitForRunEnd(form1());
    }

    void writeContent() {
        diskorra::test::makeDirs(*temp / "content");
        diskorra::test::writeTree(*temp / "content", contentTree());
    }

    // An image of the content tree at temp/built.iso, made without the windows.
    QString makeImage() {
        diskorra::test::makeImage(contentTree()).writeTo(*temp / "built.iso");
        return qs(*temp / "built.iso");
    }

private slots:
    void init() {
        cwd = std::make_unique<WorkingDirectoryGuard>();
        temp = std::make_unique<TempDir>();
        program = std::make_unique<TestProgram>();
        QVERIFY(program->showMainWindow());
    }
    void cleanup() {
        program.reset();
        cwd.reset();
        temp.reset();
    }

    // Build a tree, then extract the image again, both from the window.
    void buildThenExtract() {
        writeContent();
        diskorra::test::makeDirs(*temp / "target");
        QStringList statesAtNotice;
        program->dialogs.onMessage = [&](const Shown&) { statesAtNotice << enabledStates(form1()); };
        // Only paints inside a run are looked at; the window repaints after it as well.
        PaintProbe detail(control<QWidget>(form1(), "Label8"), [&] {
            return form1().operationRunning() ? enabledStates(form1()) + " " + label("Label8") : QString();
        });
        PaintProbe progress(bar(), [&] { return QString::number(bar()->value()); });

        edit("Edit3")->setText(qs(*temp / "content"));
        edit("Edit4")->setText(qs(*temp / "out.iso"));
        QVERIFY(run("Button6"));

        QVERIFY(fs::fileExists(*temp / "out.iso"));
        QCOMPARE(program->dialogs.messages().size(), 1);
        QCOMPARE(program->dialogs.messages()[0].text, kCreated);
        QCOMPARE(program->dialogs.messages()[0].caption, QStringLiteral("Create ISO Notice:"));
        QCOMPARE(program->dialogs.messages()[0].icon, MessageIcon::None);
        // Inside the run, every repaint of the detail line showed the ten controls disabled.
        QVERIFY(detail.seen.contains("0000000000 Injecting File \"big.bin\"."));
        for (const QString& seen : detail.seen) QVERIFY2(seen.startsWith("0000000000"), qPrintable(seen));
        QVERIFY(progress.seen.contains("20"));
        QCOMPARE(statesAtNotice, QStringList{"0000000000"});
        QCOMPARE(label("Label7"), kCreated);
        QCOMPARE(label("Label8"), kCreated);
        QCOMPARE(bar()->value(), 0);
        QCOMPARE(enabledStates(form1()), QStringLiteral("1111111111"));

        detail.seen.clear();
        statesAtNotice.clear();
        edit("Edit1")->setText(qs(*temp / "out.iso"));
        edit("Edit2")->setText(qs(*temp / "target"));
        QVERIFY(run("Button5"));

        QVERIFY(diskorra::test::readTree(*temp / "target") == diskorra::test::readTree(*temp / "content"));
        QCOMPARE(program->dialogs.messages().size(), 2);
        QCOMPARE(program->dialogs.messages()[1].text, kExtracted);
        QCOMPARE(program->dialogs.messages()[1].caption, QStringLiteral("Extract ISO Notice:"));
        QVERIFY(detail.seen.contains("0000000000 Extracting \"inner.txt\"."));
        for (const QString& seen : detail.seen) QVERIFY2(seen.startsWith("0000000000"), qPrintable(seen));
        QCOMPARE(statesAtNotice, QStringList{"0000000000"});
        QCOMPARE(label("Label7"), kExtracted);
        QCOMPARE(label("Label8"), kExtracted);
        QCOMPARE(bar()->value(), 0);
        QCOMPARE(enabledStates(form1()), QStringLiteral("1111111111"));
    }

    // The only checks before a run; each failure shows one notice and changes nothing.
    void pathChecks_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("texts"); // Edit1..Edit4; null keeps the initial text
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("caption");
        const QString extract = QStringLiteral("Please check Files and Paths.\rSource ISO File and Target Directory must exist");
        const QString build = QStringLiteral("Please check Files and Paths.\rSource Directory must exist");
        const QString e = QStringLiteral("Extract ISO Notice:"), c = QStringLiteral("Create ISO Notice:");
        const QString keep;
        QTest::newRow("extract, initial texts") << "Button5" << QStringList{keep, keep, keep, keep} << extract << e;
        QTest::newRow("extract, directory as image") << "Button5" << QStringList{"<dir>", "<dir>", keep, keep} << extract << e;
        QTest::newRow("extract, missing image") << "Button5" << QStringList{"<missing>", "<dir>", keep, keep} << extract << e;
        QTest::newRow("extract, missing target") << "Button5" << QStringList{"<image>", "<missing>", keep, keep} << extract << e;
        QTest::newRow("extract, file as target") << "Button5" << QStringList{"<image>", "<image>", keep, keep} << extract << e;
        QTest::newRow("build, initial texts") << "Button6" << QStringList{keep, keep, keep, keep} << build << c;
        QTest::newRow("build, missing root") << "Button6" << QStringList{keep, keep, "<missing>", "<out>"} << build << c;
        QTest::newRow("build, file as root") << "Button6" << QStringList{keep, keep, "<image>", "<out>"} << build << c;
    }
    void pathChecks() {
        QFETCH(QString, button);
        QFETCH(QStringList, texts);
        QFETCH(QString, notice);
        QFETCH(QString, caption);
        diskorra::test::makeDirs(*temp / "dir");
        const QString image = makeImage();
        const std::map<QString, QString> places{{"<dir>", qs(*temp / "dir")},
                                                {"<missing>", qs(*temp / "missing")},
                                                {"<image>", image},
                                                {"<out>", qs(*temp / "out.iso")}};
        for (int i = 0; i < 4; ++i)
            if (!texts[i].isNull()) edit(qPrintable(QString("Edit%1").arg(i + 1)))->setText(places.at(texts[i]));
        fs::setCurrentDirectory(temp->path());
        const auto before = fs::listDirectory(temp->path())->size();

        QVERIFY(run(qPrintable(button)));

        QCOMPARE(program->dialogs.messages().size(), 1);
        QCOMPARE(program->dialogs.messages()[0].text, notice);
        QCOMPARE(program->dialogs.messages()[0].caption, caption);
        QCOMPARE(program->dialogs.messages()[0].icon, MessageIcon::None);
        QCOMPARE(fs::listDirectory(temp->path())->size(), before);
        QVERIFY(fs::listDirectory(temp->path() + "/dir")->empty());
        QCOMPARE(label("Label7"), button == "Button5" ? kNotExtracted : kNotCreated);
        QCOMPARE(label("Label8"), oneLine(notice));
        QCOMPARE(enabledStates(form1()), QStringLiteral("1111111111"));
    }

    // Folders and images with names outside ASCII, typed as the user would:
    // the build writes the image there and the extraction fills the folder.
    void nonAsciiFolders_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("Latin-1") << QStringLiteral("Jogos \u00e9t\u00e9");
        QTest::newRow("Cyrillic") << QStringLiteral("\u0418\u0433\u0440\u044b");
        QTest::newRow("outside the BMP") << QStringLiteral("Games \U0001F3AE");
    }
    void nonAsciiFolders() {
        QFETCH(QString, folder);
        const std::string place = *temp / folder.toStdString();
        diskorra::test::makeDirs(place + "/content");
        diskorra::test::writeTree(place + "/content", contentTree());
        diskorra::test::makeDirs(place + "/target");
        const QString image = qs(place) + QLatin1Char(fs::separator()) + folder + QStringLiteral(".iso");

        edit("Edit3")->setText(qs(*temp / folder.toStdString() + "/content"));
        edit("Edit4")->setText(image);
        QVERIFY(run("Button6"));
        edit("Edit1")->setText(image);
        edit("Edit2")->setText(qs(*temp / folder.toStdString() + "/target"));
        QVERIFY(run("Button5"));

        QCOMPARE(program->dialogs.messages().size(), 2);
        QCOMPARE(program->dialogs.messages()[0].text, kCreated);
        QCOMPARE(program->dialogs.messages()[1].text, kExtracted);
        QVERIFY(fs::fileExists(image.toStdString()));
        QVERIFY(diskorra::test::readTree(place + "/target") == diskorra::test::normalised(contentTree()));
        // Nothing landed under another spelling of the names.
        QCOMPARE(fs::listDirectory(temp->path())->size(), std::size_t(1));
    }

    // A split set kept only as its parts is named by NAME.iso, as on the command line.
    void extractSplitSetByItsName() {
        const auto image = diskorra::test::makeImage(contentTree());
        diskorra::test::writeParts(temp->path(), "game", "iso", diskorra::test::splitBytes(image.bytes, 0x20000));
        diskorra::test::makeDirs(*temp / "target");
        QVERIFY(!fs::fileExists(*temp / "game.iso"));
        edit("Edit1")->setText(qs(*temp / "game.iso"));
        edit("Edit2")->setText(qs(*temp / "target"));
        QVERIFY(run("Button5"));
        QCOMPARE(program->dialogs.messages().size(), 1);
        QCOMPARE(program->dialogs.messages()[0].text, kExtracted);
        QVERIFY(diskorra::test::readTree(*temp / "target") == diskorra::test::normalised(contentTree()));
    }

    // The target image box is not checked: its initial text names a file in the working directory.
    void buildToInitialTargetText() {
        writeContent();
        fs::setCurrentDirectory(temp->path());
        edit("Edit3")->setText(qs(*temp / "content"));
        QVERIFY(run("Button6"));
        QVERIFY(fs::fileExists(*temp / "Choose Target ISO File"));
        QCOMPARE(program->dialogs.messages().size(), 1);
        QCOMPARE(program->dialogs.messages()[0].text, kCreated);
    }

    void notAnImage() {
        diskorra::test::writeFile(*temp / "zero.iso", std::string(0x10000 + 20, '\0'));
        diskorra::test::makeDirs(*temp / "target");
        form1().setProgressPosition(50);
        // As an earlier run left them.
        form1().setStatus(kExtracted.toStdString());
        form1().setDetail(kExtracted.toStdString());
        edit("Edit1")->setText(qs(*temp / "zero.iso"));
        edit("Edit2")->setText(qs(*temp / "target"));
        QStringList statusAtNotice;
        program->dialogs.onMessage = [&](const Shown&) { statusAtNotice << label("Label7") << label("Label8"); };
        QVERIFY(run("Button5"));
        // The extractor's own notice, and no success, not even the earlier run's while the notice is up.
        QCOMPARE(statusAtNotice, (QStringList{QString(), QString()}));
        QCOMPARE(program->dialogs.messages().size(), 1);
        QCOMPARE(program->dialogs.messages()[0].text, QStringLiteral("Not a valid XBOX ISO File.\rPlease check your filename."));
        QCOMPARE(program->dialogs.messages()[0].caption, QStringLiteral("Extract ISO Notice:"));
        QVERIFY(fs::listDirectory(*temp / "target")->empty());
        QCOMPARE(label("Label7"), kNotExtracted);
        QCOMPARE(label("Label8"), QStringLiteral("Not a valid XBOX ISO File. Please check your filename."));
        QCOMPARE(bar()->value(), 0);
        QCOMPARE(enabledStates(form1()), QStringLiteral("1111111111"));
    }

    // Nothing the user has is replaced without a Yes: a build over an existing
    // image, an extraction into a directory that holds something.
    void askedBeforeReplacing_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("yes");
        QTest::newRow("build over an image, No") << "Button6" << false;
        QTest::newRow("build over an image, Yes") << "Button6" << true;
        QTest::newRow("extract into a non-empty directory, No") << "Button5" << false;
        QTest::newRow("extract into a non-empty directory, Yes") << "Button5" << true;
    }
    void askedBeforeReplacing() {
        QFETCH(QString, button);
        QFETCH(bool, yes);
        const QString image = makeImage();
        writeContent();
        diskorra::test::makeDirs(*temp / "target");
        diskorra::test::writeFile(*temp / "target/a.txt", "the user's a.txt");
        diskorra::test::writeFile(*temp / "out.iso", "the user's image");
        edit("Edit1")->setText(image);
        edit("Edit2")->setText(qs(*temp / "target"));
        edit("Edit3")->setText(qs(*temp / "content"));
        edit("Edit4")->setText(qs(*temp / "out.iso"));
        program->dialogs.answers = {yes};
        const bool build = button == "Button6";
        // As an earlier run of the other kind left them.
        const QString earlier = build ? kExtracted : kCreated;
        form1().setStatus(earlier.toStdString());
        form1().setDetail(earlier.toStdString());

        QVERIFY(run(qPrintable(button)));

        QCOMPARE(program->dialogs.questions().size(), 1);
        const QString asked = program->dialogs.questions()[0].text;
        QVERIFY2(asked.startsWith(build ? qs(*temp / "out.iso") : qs(*temp / "target")), qPrintable(asked));
        QVERIFY2(asked.endsWith(build ? "Replace it?" : "Replace them?"), qPrintable(asked));
        const std::string kept = diskorra::test::readFile(*temp / (build ? "out.iso" : "target/a.txt"));
        QCOMPARE(kept == (build ? "the user's image" : "the user's a.txt"), !yes);
        QCOMPARE(program->dialogs.messages().size(), yes ? 1 : 0);
        // The status area says how this click ended.
        if (yes) {
            QCOMPARE(label("Label7"), build ? kCreated : kExtracted);
        } else {
            QCOMPARE(label("Label7"), build ? kNotCreated : kNotExtracted);
            QCOMPARE(label("Label8"), QStringLiteral("Nothing was replaced."));
        }
        QCOMPARE(enabledStates(form1()), QStringLiteral("1111111111"));
    }

    // A run that ends in an exception: the report with the host's reason, as the
    // command-line tool gives it, the status area saying so, then the window usable again.
    void failedRun_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("image held by another opener") << "locked image";
        QTest::newRow("file cannot be created in target") << "directory in the way";
        QTest::newRow("image cannot be created") << "missing image directory";
        QTest::newRow("target image inside the content root") << "target in content";
    }
    void failedRun() {
        using diskorra::test::HostFailure;
        using diskorra::test::hostReason;
        QFETCH(QString, failure);
        const QString image = makeImage();
        writeContent();
        diskorra::test::makeDirs(*temp / "target");
        std::unique_ptr<Stream> holder;
        QString button, expected;
        if (failure == "locked image") {
            // A writer holds it (readers share an image, a writer has it alone).
            holder = openFileStream(image.toStdString(), OpenMode::Write);
            // The reason in the host's own words for a held file.
            try {
                openFileStream(image.toStdString(), OpenMode::Read);
                QFAIL("an image a writer holds opened to be read");
            } catch (const ImageError& e) {
                expected = qs(std::string(e.what()) + ": " + e.reason());
            }
            QVERIFY(expected.startsWith("Cannot open file " + image + ": "));
            edit("Edit1")->setText(image);
            edit("Edit2")->setText(qs(*temp / "target"));
            button = "Button5";
        } else if (failure == "directory in the way") {
            diskorra::test::makeDirs(*temp / "target/big.bin");
            program->dialogs.answers = {true}; // yes, extract into the directory that holds something
            edit("Edit1")->setText(image);
            edit("Edit2")->setText(qs(*temp / "target"));
            button = "Button5";
            expected = "Cannot create file " + qs(*temp / "target/big.bin") + ": " + qs(hostReason(HostFailure::IsADirectory));
        } else if (failure == "missing image directory") {
            edit("Edit3")->setText(qs(*temp / "content"));
            edit("Edit4")->setText(qs(*temp / "no/such/out.iso"));
            button = "Button6";
            expected = "Cannot create file " + qs(*temp / "no/such/out.iso") + ": " + qs(hostReason(HostFailure::NoSuchDirectory));
        } else {
            // An earlier image of the tree, kept inside it, would be one of its own sources.
            diskorra::test::writeFile(*temp / "content/out.iso", "an earlier image");
            program->dialogs.answers = {true}; // yes, replace it
            edit("Edit3")->setText(qs(*temp / "content"));
            edit("Edit4")->setText(qs(*temp / "content/out.iso"));
            button = "Button6";
            expected = "Cannot open file " + qs(*temp / "content/out.iso") +
                       ": it is the target image, which lies in the content root";
        }
        form1().setProgressPosition(50);
        form1().setStatus(kCreated.toStdString()); // as an earlier run left it
        QStringList statesAtMessage;
        program->dialogs.onMessage = [&](const Shown&) { statesAtMessage << enabledStates(form1()); };

        QVERIFY(run(qPrintable(button)));

        QCOMPARE(program->dialogs.messages().size(), 1);
        const Shown report = program->dialogs.messages()[0];
        QCOMPARE(report.text, expected);
        QCOMPARE(report.caption, QStringLiteral("DISKORRA"));
        QCOMPARE(report.icon, MessageIcon::Stop);
        QCOMPARE(statesAtMessage, QStringList{"0000000000"});
        QCOMPARE(label("Label7"), button == "Button5" ? kNotExtracted : kNotCreated);
        QCOMPARE(label("Label8"), oneLine(expected));
        QCOMPARE(bar()->value(), 0);
        QCOMPARE(enabledStates(form1()), QStringLiteral("1111111111"));
    }

#ifdef _WIN32
    // An image another program holds (opened without sharing, as Windows
    // programs do) is refused, saying so, and nothing is extracted.
    void windowsHeldImage() {
        const QString image = makeImage();
        diskorra::test::makeDirs(*temp / "target");
        win::Handle held(::CreateFileW(win::apiPath(image.toStdString()).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        QVERIFY(held.valid());
        edit("Edit1")->setText(image);
        edit("Edit2")->setText(qs(*temp / "target"));
        QVERIFY(run("Button5"));
        QCOMPARE(program->dialogs.messages().size(), 1);
        const QString expected = "Cannot open file " + image + ": it is in use";
        QCOMPARE(program->dialogs.messages()[0].text, expected);
        QCOMPARE(program->dialogs.messages()[0].caption, QStringLiteral("DISKORRA"));
        QCOMPARE(label("Label7"), kNotExtracted);
        QVERIFY(fs::listDirectory(*temp / "target")->empty());
        QCOMPARE(enabledStates(form1()), QStringLiteral("1111111111"));
    }

    // The image's read-only bit is on the extracted file, and a second
    // extraction from the window replaces it.
    void windowsReadOnlyAfterExtraction() {
        using diskorra::test::dirNode;
        using diskorra::test::fileNode;
        constexpr std::uint8_t kReadOnly = 0x01, kArchive = 0x20;
        diskorra::test::makeImage({fileNode("locked.txt", "kept", kReadOnly | kArchive),
                                   dirNode("sub", {fileNode("plain.txt", "plain")})})
            .writeTo(*temp / "ro.iso");
        diskorra::test::makeDirs(*temp / "target");
        edit("Edit1")->setText(qs(*temp / "ro.iso"));
        edit("Edit2")->setText(qs(*temp / "target"));
        program->dialogs.answers = {true}; // the second run: yes, replace the files
        for (int round = 0; round < 2; ++round) {
            QVERIFY(run("Button5"));
            const DWORD locked = ::GetFileAttributesW(win::apiPath(*temp / "target/locked.txt").c_str());
            const DWORD plain = ::GetFileAttributesW(win::apiPath(*temp / "target/sub/plain.txt").c_str());
            QVERIFY(locked != INVALID_FILE_ATTRIBUTES && plain != INVALID_FILE_ATTRIBUTES);
            QVERIFY(locked & FILE_ATTRIBUTE_READONLY);
            QVERIFY(!(plain & FILE_ATTRIBUTE_READONLY));
            QCOMPARE(diskorra::test::readFile(*temp / "target/locked.txt"), std::string("kept"));
        }
        QCOMPARE(program->dialogs.messages().size(), 2);
        QCOMPARE(program->dialogs.messages()[1].text, kExtracted);
    }
#endif

    void consoleTrace_data() {
        QTest::addColumn<bool>("consoleShown");
        QTest::newRow("console showing") << true;
        QTest::newRow("console hidden") << false;
    }
    void consoleTrace() {
        QFETCH(bool, consoleShown);
        if (consoleShown) program->windows->form4.show();
        auto* memo = control<QPlainTextEdit>(program->windows->form4, "Memo1");
        const QString initial = memo->toPlainText();
        writeContent();
        diskorra::test::makeDirs(*temp / "target");
        edit("Edit3")->setText(qs(*temp / "content"));
        edit("Edit4")->setText(qs(*temp / "out.iso"));
        QVERIFY(run("Button6"));
        const QStringList built = memo->toPlainText().split('\n');
        edit("Edit1")->setText(qs(*temp / "out.iso"));
        edit("Edit2")->setText(qs(*temp / "target"));
        QVERIFY(run("Button5"));
        const QStringList lines = memo->toPlainText().split('\n');

        if (!consoleShown) {
            QCOMPARE(memo->toPlainText(), initial);
            return;
        }
        QCOMPARE(lines.mid(0, 2), (QStringList{"MIRVALDE - DISKORRA - DEBUG OUTPUT", ""}));
        for (const char* file : {"a.txt", "big.bin", "inner.txt"})
            QVERIFY(built.contains(QString("==> createISO: Writing File \"%1\"").arg(file)));
        for (const QString& line : built.mid(2)) QVERIFY2(line.startsWith("==> createISO: "), qPrintable(line));
        // Every entry read: an empty line, the header line and seven fields.
        const QStringList extracted = lines.mid(built.size());
        QCOMPARE(extracted.count("==> processRoot: DIRECTORYENTRY :"), 4);
        QCOMPARE(extracted.count(""), 4);
        QCOMPARE(extracted.filter("==> processRoot: Filename     : ").size(), 4);
        QVERIFY(extracted.contains("==> processRoot: Extracting \"inner.txt\""));
    }

    // Closing the window in the middle of a run and answering Yes stops it: no
    // failure is reported, and the last status line says what was left. A build
    // leaves the old image as it was and no temporary file; an extraction's tree
    // is incomplete.
    void closeDuringRun_data() {
        QTest::addColumn<bool>("extract");
        QTest::newRow("build") << false;
        QTest::newRow("extraction") << true;
    }
    void closeDuringRun() {
        QFETCH(bool, extract);
        writeContent();
        const QString image = makeImage();
        diskorra::test::makeDirs(*temp / "target");
        diskorra::test::writeFile(*temp / "out.iso", "the old image");
        program->windows->form4.show();
        auto* memo = control<QPlainTextEdit>(program->windows->form4, "Memo1");
        const QString waitFor = extract ? "==> processRoot: Extracting \"big.bin\"" : "==> createISO: Writing File \"big.bin\"";
        bool asked = false;
        // The worker waits on this trace line while the window closes.
        connect(memo, &QPlainTextEdit::textChanged, memo, [&] {
            if (asked || !memo->toPlainText().contains(waitFor)) return;
            asked = true;
            form1().close();
        });
        QSignalSpy closed(&form1(), &TForm1::closed);
        // A build over the old image is asked about first, then the close.
        program->dialogs.answers = extract ? std::deque<bool>{true} : std::deque<bool>{true, true};
        if (extract) {
            edit("Edit1")->setText(image);
            edit("Edit2")->setText(qs(*temp / "target"));
            click("Button5");
        } else {
            edit("Edit3")->setText(qs(*temp / "content"));
            edit("Edit4")->setText(qs(*temp / "out.iso"));
            click("Button6");
        }

        QVERIFY(QTest::qWaitFor([&] { return closed.count() == 1; }));
        QVERIFY(asked);
        QCOMPARE(program->dialogs.questions().size(), extract ? 1 : 2);
        QVERIFY(program->dialogs.messages().isEmpty());
        QVERIFY(!form1().isVisible());
        QCOMPARE(diskorra::test::readFile(*temp / "out.iso"), std::string("the old image"));
        const auto entries = fs::listDirectory(temp->path());
        QVERIFY(entries);
        QStringList left;
        for (const fs::DirEntry& entry : *entries) left << qs(entry.name);
        left.sort();
        QCOMPARE(left, (QStringList{"built.iso", "content", "out.iso", "target"}));
        if (extract) {
            QCOMPARE(label("Label7"), QStringLiteral("Extraction stopped: the target directory holds an incomplete tree."));
            QVERIFY(!fs::fileExists(*temp / "target/sub/inner.txt"));
        } else {
            QCOMPARE(label("Label7"), QStringLiteral("Build stopped: no image was written."));
        }
    }

    // refresh paints the whole window before it returns, and handles no input.
    void refreshPaintsAtOnce() {
        PaintProbe status(control<QWidget>(form1(), "Label7"), [&] { return label("Label7"); });
        PaintProbe detail(control<QWidget>(form1(), "Label8"), [&] { return label("Label8"); });
        PaintProbe group(control<QWidget>(form1(), "XPGroupBox2"), [] { return QString("painted"); });
        PaintProbe progress(bar(), [&] { return QString::number(bar()->value()); });
        auto* edit1 = edit("Edit1");
        edit1->setFocus();
        const QString before = edit1->text();
        QCoreApplication::postEvent(edit1, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));

        form1().setStatus("status text");
        form1().setDetail("detail text");
        QVERIFY(status.seen.isEmpty());
        form1().refresh();
        QCOMPARE(status.seen, QStringList{"status text"});
        QCOMPARE(detail.seen, QStringList{"detail text"});
        QVERIFY(!group.seen.isEmpty());
        QCOMPARE(edit1->text(), before);

        // The bar paints each new position by itself; a maximum of 0 is valid.
        progress.seen.clear();
        form1().setProgressMax(0);
        form1().setProgressPosition(0);
        form1().setProgressMax(40);
        form1().setProgressPosition(20);
        QCOMPARE(progress.seen.last(), QStringLiteral("20"));
        QCOMPARE(bar()->maximum(), 40);

        QCoreApplication::processEvents();
        QVERIFY(edit1->text() != before); // the key was only held back
    }
};

QTEST_MAIN(OperationsTest)
#include "operations_test.moc"
