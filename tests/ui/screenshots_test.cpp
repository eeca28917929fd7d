// Captures each of the four windows to a PNG under the build's screenshots/
// folder on every run, for comparing by eye with the laid-out windows. On a
// real display (Qt's windows platform under Wine, with an X server) the capture
// is the window's client area as the screen shows it, which must have the
// laid-out client size and hold every text whole.
#include "ui_test_support.hpp"
#include "window_sizes.hpp"

#include "ui/ui_fonts.hpp"
#include "ui/xp_group_box.hpp"

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

using namespace diskorra::ui;
using namespace diskorra::ui::test;

class ScreenshotsTest : public QObject {
    Q_OBJECT
private slots:
    void windows_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("clientSize");
        QTest::addColumn<bool>("themed");
        for (const WindowSize& size : kWindowSizes)
            QTest::newRow(size.row) << size.window << size.screenshot << size.clientSize << true;
        // The group boxes as drawn where the XP style cannot apply.
        QTest::newRow("main, plain groups") << "Form1" << "form1_main_plain.png" << kWindowSizes[0].clientSize << false;
    }
    void windows() {
        QFETCH(QString, window);
        QFETCH(QString, file);
        QFETCH(QSize, clientSize);
        QFETCH(bool, themed);
        TXPGroupBox::setThemesEnabled(themed);
        TestProgram program({QStringLiteral("--debug")});
        ProgramWindows& w = *program.windows;
        QVERIFY(program.showMainWindow());
        w.form1.debugLog("==> processRoot: Entry @ 540672");
        QWidget* shot = &w.form1;
        if (window == "Form2") shot = &w.form2;
        if (window == "Form3") shot = &w.form3;
        if (window == "Form4") shot = &w.form4;
        shot->show();
        const bool onScreen = QGuiApplication::platformName() != QLatin1String("offscreen");
        if (onScreen) shot->raise();
        QVERIFY(QTest::qWaitForWindowExposed(shot));
        // The window's text is drawn in the face it asks for, at its size, not in some fallback face.
        const QFontInfo drawn(shot->font());
        QCOMPARE(drawn.family(), shot->font().family());
        QCOMPARE(drawn.pixelSize(), shot->font().pixelSize());

        const QString dir = QStringLiteral(DISKORRA_SCREENSHOT_DIR);
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + "/" + file;
        QPixmap captured;
        if (onScreen) {
            // The window on the screen: let it finish painting, then take its client area from there.
            QTest::qWait(300);
            captured = shot->screen()->grabWindow(shot->winId());
        } else {
            captured = shot->grab();
        }
        QVERIFY(captured.save(path));
        const QImage saved(path);
        QCOMPARE(saved.size(), clientSize * shot->devicePixelRatio());
        QCOMPARE(cutTexts(*shot).join(QStringLiteral("; ")), QString());
        TXPGroupBox::setThemesEnabled(true);
    }
};

// The program's own start: on Windows its windows platform and text engine, as diskorra.exe has them.
int main(int argc, char** argv) {
    diskorra::ui::chooseTextEngine();
    QApplication app(argc, argv);
    ScreenshotsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "screenshots_test.moc"
