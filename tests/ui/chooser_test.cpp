// Browsing: the file dialogs behind the main window's Browse buttons, the
// directory chooser's answers, its directory list and drives, and directory creation.
#include "ui_test_support.hpp"

#include "host/fs.hpp"
#include "support/temp_dir.hpp"
#include "ui/directory_list_box.hpp"
#include "ui/drive_combo_box.hpp"

#ifdef _WIN32
#include "host/text_windows.hpp"

#include <cwchar>
#endif

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace diskorra;
using namespace diskorra::ui;
using namespace diskorra::ui::test;
using diskorra::test::TempDir;
using diskorra::test::makeDirs;

namespace {

enum class Close { Accept, Cancel, CloseBox };

QStringList entryTexts(const TDirectoryListBox& list) {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i) texts << list.item(i)->text();
    return texts;
}

QList<int> entryLevels(const TDirectoryListBox& list) {
    QList<int> levels;
    for (int i = 0; i < list.count(); ++i) levels << list.item(i)->data(TDirectoryListBox::kLevelRole).toInt();
    return levels;
}

// path with '/' turned into the host's separator, as the chooser shows paths.
QString nat(const QString& path) { return qs(diskorra::test::native(path.toStdString())); }
const QChar kSep = QLatin1Char(fs::separator());

QListWidgetItem* entry(const TDirectoryListBox& list, const QString& text) {
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->text() == text) return list.item(i);
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Close)

class ChooserTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> temp;
    std::unique_ptr<WorkingDirectoryGuard> cwd;
    QString root; // temp dir: a/x, b, .hidden

    std::unique_ptr<TestProgram> startIn(const QString& dir) {
        fs::setCurrentDirectory(dir.toStdString());
        return std::make_unique<TestProgram>();
    }

    // A program started in dir, with its chooser's drive box and directory list.
    struct StartedChooser {
        std::unique_ptr<TestProgram> program;
        TDriveComboBox* drives;
        TDirectoryListBox* list;
    };
    StartedChooser chooserIn(const QString& dir) {
        auto program = startIn(dir);
        TForm2& chooser = program->windows->form2;
        auto* drives = control<TDriveComboBox>(chooser, "DriveComboBox1");
        auto* list = control<TDirectoryListBox>(chooser, "DirectoryListBox1");
        return {std::move(program), drives, list};
    }

private slots:
    void init() {
        cwd = std::make_unique<WorkingDirectoryGuard>();
        temp = std::make_unique<TempDir>();
        root = qs(temp->path());
        makeDirs(*temp / "a/x");
        makeDirs(*temp / "b");
        makeDirs(*temp / ".hidden");
        diskorra::test::writeFile(*temp / "file.txt", "not a directory");
    }
    void cleanup() {
        cwd.reset(); // back out of the temp dir before it goes
        temp.reset();
    }

    void browseForImage_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("answer"); // null: cancelled
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("filter");
        // The source may be any kind the reader takes; the builder writes plain images.
        const QString images = QStringLiteral("Xbox images (*.iso *.cci *.cso)|*.iso;*.cci;*.cso");
        const QString iso = QStringLiteral("ISO File (*.ISO)|*.ISO");
        const QString source = QStringLiteral("Select the source ISO file"), target = QStringLiteral("Select the target ISO file");
        QTest::newRow("source chosen") << "Button1" << "Edit1" << false << source << "/x/game.cci" << "" << images;
        QTest::newRow("source cancelled") << "Button1" << "Edit1" << false << source << QString() << "" << images;
        QTest::newRow("target chosen") << "Button4" << "Edit4" << true << target << "/x/new.iso" << "*.ISO" << iso;
        QTest::newRow("target cancelled") << "Button4" << "Edit4" << true << target << QString() << "*.ISO" << iso;
    }
    void browseForImage() {
        QFETCH(QString, button);
        QFETCH(QString, edit);
        QFETCH(bool, save);
        QFETCH(QString, title);
        QFETCH(QString, answer);
        QFETCH(QString, fileName);
        QFETCH(QString, filter);
        TestProgram program;
        TForm1& form1 = program.windows->form1;
        auto* box = control<QLineEdit>(form1, edit);
        box->setText(QStringLiteral("/some/where"));
        program.dialogs.fileNames = {answer, QStringLiteral("/second/run.iso")};

        QTest::mouseClick(control<QPushButton>(form1, button), Qt::LeftButton);
        QCOMPARE(program.dialogs.shown.size(), 1);
        const Shown& shown = program.dialogs.shown[0];
        QCOMPARE(shown.kind, save ? Shown::Kind::SaveFile : Shown::Kind::OpenFile);
        QCOMPARE(shown.request.title, title);
        QCOMPARE(shown.request.fileName, fileName);
        QCOMPARE(shown.request.initialDir, QStringLiteral("/some/where"));
        QCOMPARE(shown.request.filter, filter);
        QCOMPARE(box->text(), answer.isNull() ? QStringLiteral("/some/where") : answer);

        // The next run starts from the box's new text, with the name box as it was set the first time.
        QTest::mouseClick(control<QPushButton>(form1, button), Qt::LeftButton);
        QCOMPARE(program.dialogs.shown[1].request.initialDir, answer.isNull() ? QStringLiteral("/some/where") : answer);
        QCOMPARE(program.dialogs.shown[1].request.fileName, fileName);
        QCOMPARE(box->text(), QStringLiteral("/second/run.iso"));
    }

    // Runs of the chooser from the two directory boxes, each ended one way;
    // the boxes' texts after all of them.
    void chooserAnswers_data() {
        QTest::addColumn<QStringList>("buttons"); // main window's Button2 (Edit2) or Button3 (Edit3), per run
        QTest::addColumn<QList<Close>>("closes");
        QTest::addColumn<QString>("edit2");
        QTest::addColumn<QString>("edit3");
        const QString t2 = QStringLiteral("Please choose the Target Directory");
        const QString t3 = QStringLiteral("Please choose Content Root Directory");
        const QString start = QStringLiteral("<start>"); // the directory the chooser opened on
        QTest::newRow("accept unchanged") << QStringList{"Button2"} << QList<Close>{Close::Accept} << start << t3;
        QTest::newRow("cancel") << QStringList{"Button3"} << QList<Close>{Close::Cancel} << t2 << t3;
        QTest::newRow("close box before any answer empties")
            << QStringList{"Button3"} << QList<Close>{Close::CloseBox} << t2 << QString("");
        QTest::newRow("close box after accept for the other box")
            << QStringList{"Button2", "Button3"} << QList<Close>{Close::Accept, Close::CloseBox} << start << start;
        QTest::newRow("close box after cancel")
            << QStringList{"Button2", "Button2"} << QList<Close>{Close::Cancel, Close::CloseBox} << t2 << t3;
    }
    void chooserAnswers() {
        QFETCH(QStringList, buttons);
        QFETCH(QList<Close>, closes);
        QFETCH(QString, edit2);
        QFETCH(QString, edit3);
        auto program = startIn(root);
        TForm1& form1 = program->windows->form1;
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            const Close how = closes[i];
            bool modalWasChooser = false;
            onNextModal([&](QWidget* modal) {
                modalWasChooser = modal == &program->windows->form2;
                if (how == Close::CloseBox) modal->close();
                else control<QPushButton>(*modal, how == Close::Accept ? "Button1" : "Button2")->click();
            });
            QTest::mouseClick(control<QPushButton>(form1, buttons[i]), Qt::LeftButton);
            QVERIFY(modalWasChooser);
            QVERIFY(!program->windows->form2.isVisible());
        }
        QCOMPARE(control<QLineEdit>(form1, "Edit2")->text(), edit2 == "<start>" ? root : edit2);
        QCOMPARE(control<QLineEdit>(form1, "Edit3")->text(), edit3 == "<start>" ? root : edit3);
    }

    // Esc is no cancel and Enter presses only the focused button.
    void chooserKeys() {
        auto program = startIn(root);
        TForm2& chooser = program->windows->form2;
        TForm1& form1 = program->windows->form1;
        bool stayedAfterEscape = false, stayedAfterListEnter = false;
        onNextModal([&](QWidget*) {
            QTest::keyClick(chooser.focusWidget(), Qt::Key_Escape);
            stayedAfterEscape = chooser.isVisible();
            auto* list = control<TDirectoryListBox>(chooser, "DirectoryListBox1");
            list->setFocus();
            list->setCurrentItem(entry(*list, "a"));
            QTest::keyClick(list, Qt::Key_Return);
            stayedAfterListEnter = chooser.isVisible();
            auto* cancel = control<QPushButton>(chooser, "Button2");
            cancel->setFocus();
            QTest::keyClick(cancel, Qt::Key_Return);
        });
        QTest::mouseClick(control<QPushButton>(form1, "Button2"), Qt::LeftButton);
        QVERIFY(stayedAfterEscape);
        QVERIFY(stayedAfterListEnter);
        // Cancel answered: the box keeps its text.
        QCOMPARE(control<QLineEdit>(form1, "Edit2")->text(), QStringLiteral("Please choose the Target Directory"));
        // Enter in the list opened "a", and that is where the chooser stays.
        QCOMPARE(control<TDirectoryListBox>(chooser, "DirectoryListBox1")->directory(), nat(root + "/a"));
    }

    void directoryList() {
        TDirectoryListBox list(nullptr);
        QVERIFY(list.setDirectory(root));
        QCOMPARE(list.directory(), root);
        QCOMPARE(qs(fs::currentDirectory()), root);

        // Root, each directory down to the current one, then its subdirectories
        // (sorted, hidden ones left out), each one level deeper.
        QStringList expected{list.drive()};
        const QStringList parts = root.mid(list.drive().size()).split(kSep, Qt::SkipEmptyParts);
        expected << parts << "a" << "b";
        QCOMPARE(entryTexts(list), expected);
        QList<int> levels;
        for (int i = 0; i <= parts.size(); ++i) levels << i;
        levels << int(parts.size()) + 1 << int(parts.size()) + 1;
        QCOMPARE(entryLevels(list), levels);
        QCOMPARE(list.currentItem()->text(), parts.last());

        // A single click only selects.
        list.resize(300, 400);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QListWidgetItem* a = entry(list, "a");
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(a).center());
        QCOMPARE(list.currentItem()->text(), QStringLiteral("a"));
        QCOMPARE(list.directory(), root);
        QCOMPARE(qs(fs::currentDirectory()), root);

        // A double click opens.
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(entry(list, "a")).center());
        QCOMPARE(list.directory(), nat(root + "/a"));
        QCOMPARE(qs(fs::currentDirectory()), nat(root + "/a"));
        QCOMPARE(entryTexts(list).mid(entryTexts(list).size() - 2), (QStringList{"a", "x"}));

        // Enter opens the highlighted entry: here the parent, back up the path.
        list.setCurrentRow(int(parts.size()));
        QTest::keyClick(&list, Qt::Key_Return);
        QCOMPARE(list.directory(), root);

        // Relative paths resolve against the working directory; a root keeps its separator.
        QVERIFY(list.setDirectory("b"));
        QCOMPARE(list.directory(), nat(root + "/b"));
        QVERIFY(list.setDirectory(root + "/a/x/../"));
        QCOMPARE(list.directory(), nat(root + "/a"));
        QVERIFY(!list.setDirectory(root + "/missing"));
        QVERIFY(!list.setDirectory(root + "/file.txt"));
        QCOMPARE(list.directory(), nat(root + "/a"));
        QCOMPARE(qs(fs::currentDirectory()), nat(root + "/a"));
        // The root of the drive the working directory is on: "/", or e.g. "C:\\".
        const QString top = root.left(root.indexOf(kSep) + 1);
        QVERIFY(list.setDirectory(nat("/")));
        QCOMPARE(list.directory(), top);
        QCOMPARE(list.drive(), top);
        QCOMPARE(entryTexts(list).first(), top);
        QCOMPARE(entryLevels(list).mid(1), QList<int>(list.count() - 1, 1));
    }

    // A directory whose name is outside ASCII is listed, opened and answered
    // under its own name, and one is made under the name typed.
    void nonAsciiDirectories() {
        const QString games = QStringLiteral("\u0418\u0433\u0440\u044b");    // Cyrillic
        const QString made = QStringLiteral("Jogos \u00e9t\u00e9 \U0001F3AE"); // Latin-1 and outside the BMP
        makeDirs(*temp / (games.toStdString() + "/inner"));
        auto program = startIn(root);
        TForm1& form1 = program->windows->form1;
        TForm2& chooser = program->windows->form2;
        auto* list = control<TDirectoryListBox>(chooser, "DirectoryListBox1");
        program->dialogs.inputs = {made};
        onNextModal([&](QWidget*) {
            list->setFocus();
            list->setCurrentItem(entry(*list, games));
            QTest::keyClick(list, Qt::Key_Return);
            QTest::mouseClick(control<QPushButton>(chooser, "Button3"), Qt::LeftButton);
            control<QPushButton>(chooser, "Button1")->click();
        });
        QTest::mouseClick(control<QPushButton>(form1, "Button2"), Qt::LeftButton);

        const QString opened = nat(root + "/" + games);
        QCOMPARE(control<QLineEdit>(form1, "Edit2")->text(), opened);
        QCOMPARE(qs(fs::currentDirectory()), opened);
        QVERIFY(entry(*list, "inner"));
        QVERIFY(entry(*list, made));
        QVERIFY(fs::directoryExists((opened + kSep + made).toStdString()));
        QCOMPARE(fs::listDirectory(opened.toStdString())->size(), std::size_t(2));
    }

#ifdef _WIN32
    // The drive box lists the system's drives as GetLogicalDriveStringsW gives
    // them ("C:\\", ...), starting on the working directory's drive.
    void windowsDrives() {
        wchar_t buffer[512] = {};
        const DWORD n = ::GetLogicalDriveStringsW(DWORD(std::size(buffer) - 1), buffer);
        QVERIFY(n > 0 && n < std::size(buffer));
        QStringList expected;
        for (const wchar_t* p = buffer; *p; p += std::wcslen(p) + 1) expected << QString::fromWCharArray(p);
        auto [program, drives, list] = chooserIn(root);
        QStringList listed;
        for (int i = 0; i < drives->count(); ++i) listed << drives->itemText(i);
        QCOMPARE(listed, expected);
        QCOMPARE(drives->drive().compare(root.left(3), Qt::CaseInsensitive), 0);
        QCOMPARE(list->item(0)->text(), drives->drive());
    }

    // Paths with '/' or '\\' reach the same directory; the chooser answers in
    // Windows' form, '\\' between names and a drive's root with its '\\'.
    void windowsBackslashPaths() {
        auto program = startIn(root);
        TForm1& form1 = program->windows->form1;
        auto* list = control<TDirectoryListBox>(program->windows->form2, "DirectoryListBox1");
        QString forward = root;
        forward.replace(QLatin1Char('\\'), QLatin1Char('/'));
        QVERIFY(list->setDirectory(forward + "/a/x"));
        QCOMPARE(list->directory(), root + "\\a\\x");
        QVERIFY(list->setDirectory(root + "\\a\\x\\..\\..\\b\\"));
        QCOMPARE(list->directory(), root + "\\b");
        QCOMPARE(entryTexts(*list).first(), root.left(3));

        const auto accept = [&](const char* button) {
            onNextModal([](QWidget* modal) { control<QPushButton>(*modal, "Button1")->click(); });
            QTest::mouseClick(control<QPushButton>(form1, button), Qt::LeftButton);
        };
        accept("Button2");
        QCOMPARE(control<QLineEdit>(form1, "Edit2")->text(), root + "\\b");
        QVERIFY(list->setDirectory(forward.left(2) + "/"));
        accept("Button3");
        QCOMPARE(control<QLineEdit>(form1, "Edit3")->text(), root.left(3));
    }

    // Directories with Windows' hidden attribute are left out, as those starting with a dot.
    void windowsHiddenDirectories() {
        makeDirs(*temp / "secret");
        const std::wstring secret = win::apiPath(*temp / "secret");
        QVERIFY(::SetFileAttributesW(secret.c_str(), FILE_ATTRIBUTE_HIDDEN));
        if (!(::GetFileAttributesW(secret.c_str()) & FILE_ATTRIBUTE_HIDDEN)) QSKIP("this file system keeps no hidden attribute");
        TDirectoryListBox list(nullptr);
        QVERIFY(list.setDirectory(root));
        const QStringList texts = entryTexts(list);
        QCOMPARE(texts.mid(texts.size() - 2), (QStringList{"a", "b"}));
    }
#endif

    void driveOf_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("drive");
        QTest::newRow("root") << "/" << "/";
        QTest::newRow("under root") << "/home/me" << "/";
        QTest::newRow("mount point itself") << "/mnt/usb" << "/mnt/usb";
        QTest::newRow("under mount point") << "/mnt/usb/games" << "/mnt/usb";
        QTest::newRow("name sharing a prefix") << "/mnt/usbkey" << "/";
        QTest::newRow("nested mount") << "/mnt/usb/inner/x" << "/mnt/usb/inner";
#ifdef _WIN32
        // A network share is the root of the paths under it.
        QTest::newRow("network share") << "//nas/games" << "//nas/games";
        QTest::newRow("under a network share") << "//nas/games/halo/disc1" << "//nas/games";
        QTest::newRow("network server alone") << "//nas" << "//nas";
#endif
    }
    void driveOf() {
        QFETCH(QString, path);
        QFETCH(QString, drive);
        QCOMPARE(TDirectoryListBox::driveOf(nat(path), {nat("/"), nat("/mnt/usb"), nat("/mnt/usb/inner")}), nat(drive));
    }

    // Picking a drive moves the list to that drive's last directory, or its root.
    void driveChange() {
        auto [program, drives, list] = chooserIn(root + "/a");
#ifndef _WIN32
        QCOMPARE(drives->itemText(0), QStringLiteral("/"));
#endif
        QCOMPARE(drives->drive(), list->drive());
        QCOMPARE(list->directory(), nat(root + "/a"));
        const QString home = drives->drive();
        QString other;
        for (int i = 0; i < drives->count() && other.isEmpty(); ++i)
            if (drives->itemText(i) != home && fs::setCurrentDirectory(drives->itemText(i).toStdString()))
                other = drives->itemText(i);
        fs::setCurrentDirectory((root + "/a").toStdString());
        if (other.isEmpty()) QSKIP("only one drive can be entered here");

        drives->setDrive(other);
        QCOMPARE(list->drive(), other);
        QCOMPARE(list->directory(), other);
        QCOMPARE(qs(fs::currentDirectory()), other);
        drives->setDrive(home);
        QCOMPARE(list->directory(), nat(root + "/a"));
        QCOMPARE(qs(fs::currentDirectory()), nat(root + "/a"));
    }

    // A drive that cannot be entered (unmounted since, or refused) leaves the
    // list where it was, and the box names the list's drive again.
    void driveThatCannotBeEntered() {
        auto [program, drives, list] = chooserIn(root + "/a");
        const QString home = drives->drive();
        const QString gone = nat(root + "/unmounted");
        drives->addItem(gone);

        drives->setDrive(gone);
        QCOMPARE(list->drive(), home);
        QCOMPARE(list->directory(), nat(root + "/a"));
        QCOMPARE(drives->drive(), home);
        QCOMPARE(qs(fs::currentDirectory()), nat(root + "/a"));
    }

    // The list on a drive the box does not list (a network share on Windows)
    // empties the box, which then names no drive and moves nothing.
    void driveTheBoxDoesNotList() {
        auto [program, drives, list] = chooserIn(root + "/a");
        const QString home = list->drive();
        drives->setDrive(nat("//nas/games"));
        QCOMPARE(drives->currentIndex(), -1);
        QCOMPARE(list->drive(), home);
        QCOMPARE(list->directory(), nat(root + "/a"));
        QCOMPARE(qs(fs::currentDirectory()), nat(root + "/a"));
        drives->setDrive(home);
        QCOMPARE(drives->drive(), home);
    }

    void createDirectory_data() {
        QTest::addColumn<QString>("answer"); // null: Cancel in the input box
        QTest::addColumn<QString>("created");
        QTest::newRow("new name") << "new dir" << "new dir";
        QTest::newRow("empty answer") << "" << "";
        QTest::newRow("cancelled") << QString() << "";
        QTest::newRow("existing name") << "b" << "";
        QTest::newRow("missing parent") << "no/such" << "";
    }
    void createDirectory() {
        QFETCH(QString, answer);
        QFETCH(QString, created);
        auto program = startIn(root);
        TForm2& chooser = program->windows->form2;
        auto* list = control<TDirectoryListBox>(chooser, "DirectoryListBox1");
        QVERIFY(list->setDirectory(root));
        program->dialogs.inputs = {answer};
        const auto before = fs::listDirectory(root.toStdString())->size();
        // A directory made behind the list's back shows once the list is re-read.
        makeDirs(*temp / "made elsewhere");

        QTest::mouseClick(control<QPushButton>(chooser, "Button3"), Qt::LeftButton);

        QCOMPARE(program->dialogs.shown.size(), 1); // the input box, and no message
        const Shown& asked = program->dialogs.shown[0];
        QCOMPARE(asked.kind, Shown::Kind::InputBox);
        QCOMPARE(asked.caption, QStringLiteral("DISKORRA - MAKE DIRECTORY"));
        QCOMPARE(asked.text, QStringLiteral("Please enter new Directoryname:"));
        QCOMPARE(asked.defaultText, QString(""));
        QCOMPARE(fs::listDirectory(root.toStdString())->size(), before + 1 + (created.isEmpty() ? 0 : 1));
        if (!created.isEmpty()) {
            QVERIFY(fs::directoryExists((root + "/" + created).toStdString()));
            QVERIFY(entry(*list, created));
        }
        QVERIFY(entry(*list, "made elsewhere"));
        QCOMPARE(list->directory(), root);
    }
};

QTEST_MAIN(ChooserTest)
#include "chooser_test.moc"
