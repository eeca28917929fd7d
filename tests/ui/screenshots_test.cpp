// Renders each of the four windows to a PNG under the build's screenshots/
// folder on every run, for comparing by eye with the laid-out windows.
#include "ui_test_support.hpp"

#include "ui/xp_group_box.hpp"

#include <QDir>
#include <QImage>
#include <QTest>

using namespace diskorra::ui;
using namespace diskorra::ui::test;

class ScreenshotsTest : public QObject {
    Q_OBJECT
private slots:
    void windows_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("themed");
        QTest::newRow("main") << "form1_main.png" << true;
        QTest::newRow("chooser") << "form2_dir_select.png" << true;
        QTest::newRow("disclaimer") << "form3_disclaimer.png" << true;
        QTest::newRow("console") << "form4_debug.png" << true;
        // The group boxes as drawn where the XP style cannot apply.
        QTest::newRow("main, plain groups") << "form1_main_plain.png" << false;
    }
    void windows() {
        QFETCH(QString, file);
        QFETCH(bool, themed);
        TXPGroupBox::setThemesEnabled(themed);
        TestProgram program({QStringLiteral("--debug")});
        ProgramWindows& w = *program.windows;
        QVERIFY(program.showMainWindow());
        w.form1.debugLog("==> processRoot: Entry @ 540672");
        QWidget* shot = &w.form1;
        if (file.startsWith("form2")) shot = &w.form2;
        if (file.startsWith("form3")) shot = &w.form3;
        if (file.startsWith("form4")) shot = &w.form4;
        shot->show();
        QVERIFY(QTest::qWaitForWindowExposed(shot));

        const QString dir = QStringLiteral(DISKORRA_SCREENSHOT_DIR);
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + "/" + file;
        QVERIFY(shot->grab().save(path));
        const QImage saved(path);
        QCOMPARE(saved.size(), shot->size() * shot->devicePixelRatio());
        TXPGroupBox::setThemesEnabled(true);
    }
};

QTEST_MAIN(ScreenshotsTest)
#include "screenshots_test.moc"
