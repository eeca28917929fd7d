// The four windows as laid out: captions, client sizes, frames, fonts, every
// control's place, size and initial text, tab order and first focus.
#include "ui_test_support.hpp"
#include "window_sizes.hpp"

#include "ui/directory_list_box.hpp"
#include "ui/xp_group_box.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace diskorra::ui;
using namespace diskorra::ui::test;

namespace {

// Three windows carry this caption unchanged; the fourth adds " - DEBUG" to it.
const QString kCaption = QStringLiteral("MIRVALDE - DISKORRA RELEASE 1.1");
const QString kWaiting = QStringLiteral("Waiting for User-Interaction.");

// The text a control shows: a label's or edit's text, a button's text, a group's caption.
QString shownText(QWidget* w) {
    // Kinds not tried here, such as the progress bar, the lists and the memo, give an empty
    // string. An empty text in the controls table therefore says nothing about what those controls
    // hold.
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title();
    return {};
}

} // namespace

// Checks the windows against tables of expected values. QtTest calls init and cleanup around every
// row, so each row gets a newly built program and cannot see what an earlier row did to it. The
// _data functions run before init, while program is still null, so they may use constants but must
// not look up a window.
class LayoutTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestProgram> program;

    // Finds a form by its object name, which is how the tables refer to windows.
    QWidget* window(const QString& name) {
        ProgramWindows& w = *program->windows;
        // The stated element type turns each form's address into a QWidget*, so that one loop can
        // go through them all.
        for (QWidget* candidate : std::initializer_list<QWidget*>{&w.form1, &w.form2, &w.form3, &w.form4})
            if (candidate->objectName() == name) return candidate;
        // The QtTest macros fail by a plain return, which a function with a result cannot use, so
        // a wrong name in a table is reported by an exception.
        throw std::runtime_error("no window " + name.toStdString());
    }

private slots:
    void init() { program = std::make_unique<TestProgram>(); }
    // Destroys the windows before the next row builds its own set.
    void cleanup() { program.reset(); }

    void windowFrame_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("clientSize");
        QTest::addColumn<QString>("fontFamily");
        QTest::addColumn<int>("fontPixels");
        // MS Sans Serif is a bitmap face whose 8-point strike is 13 pixels high.
        const int sansSerifPixels = QFile::exists(QStringLiteral("/usr/share/wine/fonts/ms_sans_serif.ttf")) ? 13 : 11;
        // These three arrays and kWindowSizes are read by the same index, so a change of order in
        // one has to be made in all of them.
        const QString captions[] = {kCaption, kCaption, kCaption, kCaption + " - DEBUG"};
        const QString families[] = {"Tahoma", "MS Sans Serif", "Tahoma", "Tahoma"};
        const int pixels[] = {11, sansSerifPixels, 11, 11};
        for (int i = 0; i < 4; ++i) {
            const WindowSize& size = kWindowSizes[i];
            QTest::newRow(size.row) << size.window << captions[i] << size.clientSize << families[i] << pixels[i];
        }
    }
    void windowFrame() {
        QFETCH(QString, window);
        QFETCH(QString, caption);
        QFETCH(QSize, clientSize);
        QFETCH(QString, fontFamily);
        QFETCH(int, fontPixels);
        // this-> is needed because the local that QFETCH declares hides the method of the same
        // name.
        QWidget* w = this->window(window);
        QCOMPARE(w->windowTitle(), caption);
        QCOMPARE(w->size(), clientSize);
        // Minimum and maximum both equal the client size, which is what keeps the user from
        // resizing the window.
        QCOMPARE(w->minimumSize(), clientSize);
        QCOMPARE(w->maximumSize(), clientSize);
        const Qt::WindowFlags flags = w->windowFlags();
        // Qt::Tool is made of several bits that it shares with other window types, so the type is
        // masked out and compared whole instead of being tested with a single &.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
        // The centre of a rectangle with an even side falls between two pixels and is rounded. The
        // sum of both distances may be 2, which leaves room for one pixel on each axis.
        QVERIFY2((w->geometry().center() - screenCentre).manhattanLength() <= 2, "window is not centred");

        // 8 points is 11 pixels at 96 dpi; the faces come with the set-up's fonts-wine.
        const QFontInfo font(w->font());
        // QFontInfo describes the font actually in use, not the one asked for, so a substituted
        // face of another size shows up here.
        QCOMPARE(font.pixelSize(), fontPixels);
        // Where the Wine fonts are not installed Qt picks another face, so the family is compared
        // only if the file is there.
        if (QFile::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"))) QCOMPARE(font.family(), fontFamily);

        // No default or cancel button anywhere.
        for (QPushButton* button : w->findChildren<QPushButton*>()) {
            // Both properties matter: an autoDefault button in a dialog becomes the default one
            // when it gets the focus, and Enter would then press it.
            QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->objectName()));
        }
    }

    void controls_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        // Builds each row's tag from window and control, such as "Form1.Label5", because names
        // like Button1 occur in several windows.
        auto row = [](const char* window, const char* name, const char* parent, QRect geometry, const QString& text) {
            QTest::addRow("%s.%s", window, name) << window << name << parent << geometry << text;
        };
        // Positions are relative to the direct parent, not to the window. Button5 at (8, 64) in
        // XPGroupBox2, which is itself at (8, 72), lies at (16, 136) in Form1.
        row("Form1", "XPGroupBox1", "Form1", {8, 8, 417, 57}, "About :");
        row("Form1", "Label5", "XPGroupBox1", {8, 16, 401, 17}, "DISKORRA - XBox ISO Extractor/Rebuilder");
        row("Form1", "XPGroupBox2", "Form1", {8, 72, 417, 97}, "XBox ISO Extractor :");
        row("Form1", "Label1", "XPGroupBox2", {8, 16, 83, 13}, "Source ISO File : ");
        row("Form1", "Label2", "XPGroupBox2", {8, 40, 89, 13}, "Target Directory : ");
        // The four edits start at different places but share a right edge: 92 + 261, 96 + 257, 128
        // + 225 and 88 + 265 all give 353, 7 pixels short of the Browse buttons at 360. If a left
        // edge moves, the width has to change with it.
        row("Form1", "Edit1", "XPGroupBox2", {92, 13, 261, 21}, "Please choose the Original ISO File");
        row("Form1", "Button1", "XPGroupBox2", {360, 16, 49, 17}, "Browse");
        row("Form1", "Button2", "XPGroupBox2", {360, 40, 49, 17}, "Browse");
        row("Form1", "Edit2", "XPGroupBox2", {96, 37, 257, 21}, "Please choose the Target Directory");
        row("Form1", "Button5", "XPGroupBox2", {8, 64, 401, 25}, "Extract ISO to Target Directory");
        row("Form1", "XPGroupBox3", "Form1", {8, 176, 417, 97}, "XBox ISO Builder :");
        row("Form1", "Label3", "XPGroupBox3", {8, 16, 122, 13}, "Content Root Directory : ");
        row("Form1", "Label4", "XPGroupBox3", {8, 40, 79, 13}, "Target ISO File :");
        row("Form1", "Edit3", "XPGroupBox3", {128, 13, 225, 21}, "Please choose Content Root Directory");
        row("Form1", "Button3", "XPGroupBox3", {360, 16, 49, 17}, "Browse");
        row("Form1", "Button4", "XPGroupBox3", {360, 40, 49, 17}, "Browse");
        row("Form1", "Edit4", "XPGroupBox3", {88, 37, 265, 21}, "Choose Target ISO File");
        row("Form1", "Button6", "XPGroupBox3", {8, 64, 401, 25}, "Build ISO from Content Root Directory");
        row("Form1", "XPGroupBox4", "Form1", {8, 280, 417, 97}, "Status :");
        row("Form1", "Label7", "XPGroupBox4", {8, 16, 401, 17}, kWaiting);
        row("Form1", "XPGroupBox5", "XPGroupBox4", {8, 32, 401, 57}, "Details :");
        row("Form1", "Label8", "XPGroupBox5", {8, 16, 385, 17}, kWaiting);
        row("Form1", "ProgressBar2", "XPGroupBox5", {8, 32, 385, 17}, "");
        row("Form2", "Button1", "Form2", {280, 200, 65, 25}, "Accept");
        row("Form2", "Button2", "Form2", {16, 200, 65, 25}, "Cancel");
        row("Form2", "XPGroupBox1", "Form2", {8, 8, 345, 185}, "Please select a directory :");
        row("Form2", "DriveComboBox1", "XPGroupBox1", {8, 16, 225, 19}, "");
        row("Form2", "Button3", "XPGroupBox1", {240, 16, 97, 17}, "Create Directory");
        row("Form2", "DirectoryListBox1", "XPGroupBox1", {8, 40, 329, 137}, "");
        row("Form3", "Button1", "Form3", {16, 120, 89, 25}, "Cancel");
        row("Form3", "Button2", "Form3", {248, 120, 89, 25}, "Accept");
        row("Form3", "XPGroupBox1", "Form3", {8, 8, 337, 105}, "Legal Disclaimer :");
        // The two line feeds before the question are counted again in labelSettings, so a change
        // to the paragraphs affects both tests.
        row("Form3", "Label1", "XPGroupBox1", {8, 16, 321, 81},
            "This tool is for backup-uses in private environments only. Any usage in third-party Rip-Patches is "
            "prohibited. Prerequisite is the ownership of the original game. We distance ourselves from any usage of "
            "individuals for other purposes !\n\nDo you accept this disclaimer ?");
        row("Form4", "XPGroupBox1", "Form4", {8, 8, 585, 273}, "Debug Window:");
        row("Form4", "Memo1", "XPGroupBox1", {8, 16, 569, 249}, "");
    }
    void controls() {
        QFETCH(QString, window);
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QWidget* w = control<QWidget>(*this->window(window), name);
        QCOMPARE(w->parentWidget()->objectName(), parent);
        QCOMPARE(w->geometry(), geometry);
        QCOMPARE(shownText(w), text);
        // shownText accepts any QGroupBox, so the class of the frames is checked separately.
        if (name.startsWith(QLatin1String("XPGroupBox"))) QVERIFY(qobject_cast<TXPGroupBox*>(w));
    }

    // Texts are whole in the faces the windows use: no label, button or caption cut at its edge.
    void textsFit_data() {
        QTest::addColumn<QString>("window");
        for (const WindowSize& size : kWindowSizes) QTest::newRow(size.row) << size.window;
    }
    void textsFit() {
        QFETCH(QString, window);
        // The cut texts are joined and compared with an empty string, rather than counted, so that
        // a failure names them.
        QCOMPARE(cutTexts(*this->window(window)).join(QStringLiteral("; ")), QString());
    }

    void labelSettings_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<bool>("wordWrap");
        QTest::newRow("about") << "Form1" << "Label5" << int(Qt::AlignHCenter) << false;
        // Label6 has no row in the controls table; here its alignment and wrapping are checked,
        // and that it holds one line of text.
        QTest::newRow("credits") << "Form1" << "Label6" << int(Qt::AlignHCenter) << false;
        QTest::newRow("status") << "Form1" << "Label7" << int(Qt::AlignLeft) << false;
        QTest::newRow("detail") << "Form1" << "Label8" << int(Qt::AlignLeft) << false;
        QTest::newRow("disclaimer") << "Form3" << "Label1" << int(Qt::AlignLeft) << true;
    }
    void labelSettings() {
        QFETCH(QString, window);
        QFETCH(QString, name);
        QFETCH(int, horizontal);
        QFETCH(bool, wordWrap);
        auto* label = control<QLabel>(*this->window(window), name);
        // The alignment also holds vertical flags, which the mask removes before the comparison.
        QCOMPARE(int(label->alignment() & Qt::AlignHorizontal_Mask), horizontal);
        QCOMPARE(label->wordWrap(), wordWrap);
        QVERIFY(!label->text().isEmpty());
        // wordWrap serves as the expected count too: the wrapped disclaimer has two line feeds,
        // the other labels none.
        QVERIFY2(label->text().count(QLatin1Char('\n')) == (wordWrap ? 2 : 0), "wrong line breaks");
    }

    void progressBarAndMemo() {
        auto* bar = control<QProgressBar>(program->windows->form1, QStringLiteral("ProgressBar2"));
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
        QCOMPARE(bar->value(), 0);

        auto* memo = control<QPlainTextEdit>(program->windows->form4, QStringLiteral("Memo1"));
        QCOMPARE(memo->toPlainText(), QStringLiteral("MIRVALDE - DISKORRA - DEBUG OUTPUT\n"));
        // The text ends in a line feed, so the document has a second, empty block after the
        // heading.
        QCOMPARE(memo->document()->blockCount(), 2);
        QVERIFY(!memo->isReadOnly());
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // Long lines wrap at the widget's width, which is why the memo can do without a horizontal
        // scroll bar.
        QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        const QFontInfo font(memo->font());
        QVERIFY(font.fixedPitch());
        QCOMPARE(font.pixelSize(), 11);

        auto* list = control<TDirectoryListBox>(program->windows->form2, QStringLiteral("DirectoryListBox1"));
        // An empty list would make item(0) null, so this check has to precede the row height.
        QVERIFY(list->count() > 0);
        QCOMPARE(list->visualItemRect(list->item(0)).height(), 16);
    }

    // Tab from the first focus through every control and back to the first.
    void tabOrder_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("order");
        // The first name is also the control that has the focus when the window opens. The order
        // is not simply left to right: Button2 comes before Edit2, although it stands to the right
        // of it.
        QTest::newRow("main") << "Form1"
                              << QStringList{"Edit1", "Button1", "Button2", "Edit2", "Button5",
                                             "Edit3", "Button3", "Button4", "Edit4", "Button6"};
        QTest::newRow("chooser") << "Form2"
                                 << QStringList{"Button1", "Button2", "DriveComboBox1", "Button3", "DirectoryListBox1"};
        QTest::newRow("disclaimer") << "Form3" << QStringList{"Button1", "Button2"};
        QTest::newRow("console") << "Form4" << QStringList{"Memo1"};
    }
    void tabOrder() {
        QFETCH(QString, window);
        QFETCH(QStringList, order);
        QWidget* w = this->window(window);
        // The main window would ask for the disclaimer first; the order is the same without it.
        if (w == &program->windows->form1) {
            QVERIFY(program->showMainWindow());
        } else {
            w->show();
        }
        QApplication::setActiveWindow(w);
        // focusWidget() is null while no window of the program is active, so the walk has to wait
        // for activation.
        QVERIFY(QTest::qWaitForWindowActive(w));
        // Runs one step past the end, and the modulo brings that step back to the start. With two
        // buttons, i = 0, 1, 2 expects Button1, Button2, Button1, which proves that the chain
        // closes.
        for (int i = 0; i <= order.size(); ++i) {
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused);
            QCOMPARE(focused->objectName(), order[i % order.size()]);
            // The key goes to the widget that has the focus, so a control that keeps Tab for
            // itself stops the walk and the next comparison fails wherever another control is due.
            QTest::keyClick(focused, Qt::Key_Tab);
        }
    }
};

QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
