// The real dialogs behind the seam: message boxes, the input box, file dialog filters.
#include "ui_test_support.hpp"

#include "ui/dialogs.hpp"
#include "ui/input_box.hpp"
#include "support/temp_dir.hpp"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace diskorra::ui;
using namespace diskorra::ui::test;

// Stores MessageIcon in a QVariant, which the addColumn and QFETCH calls for it below depend on.
// The macro specialises a template of Qt's, so it stays at global scope, before the first use.
Q_DECLARE_METATYPE(MessageIcon)

class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    void message_data() {
        QTest::addColumn<MessageIcon>("icon");
        QTest::addColumn<int>("boxIcon");
        QTest::newRow("notice") << MessageIcon::None << int(QMessageBox::NoIcon);
        QTest::newRow("failure report") << MessageIcon::Stop << int(QMessageBox::Critical);
    }
    void message() {
        QFETCH(MessageIcon, icon);
        QFETCH(int, boxIcon);
        QtDialogs dialogs;
        QString title, text;
        // No icon has the value -1, so the comparison fails if the lambda never saw a message box.
        // The modality below starts at NonModal for the same reason.
        int shownIcon = -1;
        qsizetype buttons = 0;
        Qt::WindowModality modality = Qt::NonModal;
        onNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) return;
            title = box->windowTitle();
            text = box->text();
            shownIcon = box->icon();
            buttons = box->buttons().size();
            modality = box->windowModality();
            // The click ends the modal loop and lets message() return, so it comes after the last
            // read of the box.
            box->buttons().first()->click();
        });
        // The carriage return has to reach the box as a line feed, as the expected text below
        // shows.
        dialogs.message("Please check Files and Paths.\rSource Directory must exist", "Create ISO Notice:", icon);
        QCOMPARE(title, QStringLiteral("Create ISO Notice:"));
        QCOMPARE(text, QStringLiteral("Please check Files and Paths.\nSource Directory must exist"));
        QCOMPARE(shownIcon, boxIcon);
        QCOMPARE(buttons, 1);
        QCOMPARE(modality, Qt::ApplicationModal);
    }

    void question_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << "yes" << true;
        QTest::newRow("no") << "no" << false;
        // Enter and Escape both have to mean No, so that a key pressed by reflex confirms nothing.
        QTest::newRow("enter at once") << "enter" << false;
        QTest::newRow("escape") << "escape" << false;
    }
    void question() {
        QFETCH(QString, how);
        QFETCH(bool, answer);
        QtDialogs dialogs;
        QString title, text;
        Qt::WindowModality modality = Qt::NonModal;
        onNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) return;
            title = box->windowTitle();
            text = box->text();
            modality = box->windowModality();
            if (how == "yes") box->button(QMessageBox::Yes)->click();
            if (how == "no") box->button(QMessageBox::No)->click();
            // The key goes to the box and not to a button: the dialog itself turns Return into a
            // click on its default button, and that choice is under test.
            if (how == "enter") QTest::keyClick(box, Qt::Key_Return);
            if (how == "escape") QTest::keyClick(box, Qt::Key_Escape);
        });
        // The dialog opens and closes while this argument is evaluated, so title, text and
        // modality are filled in by the time the next lines compare them.
        QCOMPARE(dialogs.question("Stop?\rReally.", "DISKORRA"), answer);
        QCOMPARE(title, QStringLiteral("DISKORRA"));
        QCOMPARE(text, QStringLiteral("Stop?\nReally."));
        QCOMPARE(modality, Qt::ApplicationModal);
    }

    void inputBox_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("answer");
        QTest::newRow("ok") << "games" << true << "games";
        // What was typed is dropped on Cancel, and the caller gets the default it passed in.
        QTest::newRow("cancel yields the default") << "games" << false << "default";
        // 300 characters are typed and 255 come back: the surplus is cut and the entry is still
        // accepted.
        QTest::newRow("at most 255 characters") << QString(300, 'x') << true << QString(255, 'x');
    }
    void inputBox() {
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        QFETCH(QString, answer);
        QtDialogs dialogs;
        QString caption, prompt;
        onNextModal([&](QWidget* modal) {
            caption = modal->windowTitle();
            auto* edit = control<QLineEdit>(*modal, "InputEdit");
            QTest::keyClicks(edit, typed); // the default starts selected, so typing replaces it
            auto* buttons = modal->findChild<QDialogButtonBox*>();
            buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        QCOMPARE(dialogs.inputBox(nullptr, "DISKORRA - MAKE DIRECTORY", "Please enter new Directoryname:", "default"), answer);
        QCOMPARE(caption, QStringLiteral("DISKORRA - MAKE DIRECTORY"));
    }

    void fileDialog_data() {
        QTest::addColumn<bool>("save");
        QTest::newRow("open") << false;
        QTest::newRow("save") << true;
    }
    void fileDialog() {
        QFETCH(bool, save);
        diskorra::test::TempDir temp;
        QtDialogs dialogs;
        QString title, filter, name;
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        // Starts as the opposite of what is expected, so the check below passes only if the lambda
        // has read the dialog's options.
        bool confirmsOverwrite = true;
        onNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) return;
            title = dialog->windowTitle();
            filter = dialog->selectedNameFilter();
            mode = dialog->acceptMode();
            // The main window puts its own question before it replaces an image, so a second one
            // from the file dialog would ask the user twice.
            confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            // A name that does not exist is accepted by both dialogs.
            dialog->selectFile(QString::fromStdString(temp / "new.iso"));
            // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call
            // is virtual, so the file dialog's own checks of the name still run.
            static_cast<QDialog*>(dialog)->accept(); // the Open or Save button
        });
        const FileDialogRequest request{"Select the target ISO file", "*.ISO", QString::fromStdString(temp.path()),
                                        "ISO File (*.ISO)|*.ISO"};
        const auto chosen = save ? dialogs.getSaveFileName(nullptr, request) : dialogs.getOpenFileName(nullptr, request);
        QCOMPARE(title, QStringLiteral("Select the target ISO file"));
        QCOMPARE(filter, QStringLiteral("ISO File (*.ISO)"));
        QCOMPARE(mode, save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        QVERIFY(!confirmsOverwrite);
        // Has to come before the dereference below: on failure QVERIFY leaves the test, so an
        // empty result is not read.
        QVERIFY(chosen);
        QCOMPARE(*chosen, QString::fromStdString(temp / "new.iso"));
    }

    // The source dialog, as the main window asks for it, lists every kind the
    // reader takes, split parts included, whatever the letter case.
    void sourceDialogListsEveryKind() {
        diskorra::test::TempDir temp;
        // Listed in the order QStringList::sort gives, which compares case-sensitively: capitals
        // come before small letters, so OLD.ISO is first, and game.1.iso precedes game.iso because
        // '1' sorts before 'i'. A new name must go in at its sorted place.
        const QStringList images{"OLD.ISO", "game.1.iso", "game.2.iso", "game.iso", "other.1.cso", "other.cci", "other.cso"};
        for (const QString& name : images + QStringList{"notes.txt", "game.iso.part"})
            diskorra::test::writeFile(temp / name.toStdString(), "x");
        TestProgram program;
        // These dialogs stand in for the real ones and record each request. The main window's own
        // request is taken from that record and replayed on the real dialog below, so the test
        // follows any change to the filter the window asks for.
        program.dialogs.fileNames = {QString()};
        control<QLineEdit>(program.windows->form1, "Edit1")->setText(qs(temp.path()));
        QTest::mouseClick(control<QPushButton>(program.windows->form1, "Button1"), Qt::LeftButton);
        // Also guards the shown[0] further down.
        QCOMPARE(program.dialogs.shown.size(), 1);

        QStringList listed;
        onNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) return;
            // Without a model the list stays empty and the final comparison fails, but the dialog
            // is still rejected and the test does not hang.
            auto* model = dialog->findChild<QFileSystemModel*>();
            if (model) {
                const QModelIndex dir = model->index(qs(temp.path()));
                // The model reads the directory on a thread of its own; the two that do not match never come.
                (void)QTest::qWaitFor([&] { return model->rowCount(dir) >= images.size(); }, 5000);
                // The wait above ends as soon as seven rows are there. This pause gives a wrongly
                // listed eighth name time to turn up.
                QTest::qWait(100);
                for (int row = 0; row < model->rowCount(dir); ++row) listed << model->index(row, 0, dir).data().toString();
            }
            dialog->reject();
        });
        // The answer is of no interest, as the lambda rejects the dialog. The names are gathered
        // while this call blocks.
        QtDialogs().getOpenFileName(nullptr, program.dialogs.shown[0].request);
        listed.sort();
        QCOMPARE(listed, images);
    }

    void nameFilters_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("qt");
        // The input alternates descriptions and patterns, split by '|'. A description that already
        // carries its pattern in brackets is used as it stands, or the user would see the pattern
        // twice.
        QTest::newRow("patterns in the description") << "ISO File (*.ISO)|*.ISO" << "ISO File (*.ISO)";
        // Qt separates patterns by spaces, so "*.iso;*.img" becomes "(*.iso *.img)".
        QTest::newRow("patterns appended") << "Images|*.iso;*.img" << "Images (*.iso *.img)";
        QTest::newRow("two filters") << "ISO File (*.ISO)|*.ISO|All|*" << "ISO File (*.ISO);;All (*)";
        // A description with no pattern after it forms no pair and yields no filter at all.
        QTest::newRow("description without patterns") << "ISO File" << "";
    }
    void nameFilters() {
        QFETCH(QString, filter);
        QFETCH(QString, qt);
        QCOMPARE(qtNameFilters(filter), qt);
    }

    // What Wine's save dialog gives back for a typed name, and what the window takes from it.
    void keepTypedExtension_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("kept");
        const QString iso = QStringLiteral("ISO File (*.ISO)|*.ISO");
        // The last extension goes when it is the filter's, letter for letter, and the name before
        // it already ends in the same extension in another case. Here ".ISO" is dropped and
        // "jogo.iso" stays as typed.
        QTest::newRow("lower case typed") << "Z:\\jogos\\jogo.iso.ISO" << iso << "Z:\\jogos\\jogo.iso";
        QTest::newRow("mixed case typed") << "C:\\jogo.Iso.ISO" << iso << "C:\\jogo.Iso";
        QTest::newRow("the filter's case typed, or no extension") << "C:\\jogo.ISO" << iso << "C:\\jogo.ISO";
        // Both endings have the filter's case, so nothing tells an added one from a typed one, and
        // the name is left alone.
        QTest::newRow("the filter's twice, as typed") << "C:\\jogo.ISO.ISO" << iso << "C:\\jogo.ISO.ISO";
        QTest::newRow("another extension typed") << "C:\\jogo.cci.ISO" << iso << "C:\\jogo.cci.ISO";
        // Without its ending the name is "iso", which has no dot and so no extension of its own to
        // keep.
        QTest::newRow("a name that is the extension") << "C:\\iso.ISO" << iso << "C:\\iso.ISO";
        QTest::newRow("ending not the filter's case") << "C:\\jogo.iso.iso" << iso << "C:\\jogo.iso.iso";
        // With several patterns the first one supplies the extension, here ".CSO".
        QTest::newRow("first of several patterns") << "C:\\a.cso.CSO" << "Images|*.CSO;*.ISO" << "C:\\a.cso";
        QTest::newRow("filter without an extension") << "C:\\a.iso.ISO" << "All|*" << "C:\\a.iso.ISO";
    }
    void keepTypedExtension() {
        QFETCH(QString, chosen);
        QFETCH(QString, filter);
        QFETCH(QString, kept);
        // Qualified because the test slot of the same name hides the function inside this class.
        QCOMPARE(diskorra::ui::keepTypedExtension(chosen, filter), kept);
    }
};

// Supplies main() with a QApplication. The .moc include after it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
