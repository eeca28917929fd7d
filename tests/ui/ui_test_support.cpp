// Shared helpers of the window tests.
#include "ui_test_support.hpp"

#include "host/fs.hpp"
#include "ui/ui_fonts.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace diskorra::ui::test {

void onNextModal(std::function<void(QWidget*)> action) {
    auto* timer = new QTimer(qApp);
    auto* waited = new QElapsedTimer;
    waited->start();
    QObject::connect(timer, &QTimer::timeout, [timer, waited, action] {
        QWidget* modal = QApplication::activeModalWidget();
        // Give up after a while so a window that never comes up fails the test instead of hanging it.
        if (!modal && waited->elapsed() < 10000) return;
        timer->stop();
        timer->deleteLater();
        delete waited;
        if (modal) action(modal);
    });
    timer->start(5);
}

TestProgram::TestProgram(const QStringList& arguments) {
    loadProgramFonts();
    windows = std::make_unique<ProgramWindows>(dialogs, arguments);
}

bool TestProgram::showMainWindow() {
    onNextModal([](QWidget* modal) { control<QPushButton>(*modal, QStringLiteral("Button2"))->click(); });
    windows->form1.show();
    return QTest::qWaitForWindowExposed(&windows->form1);
}

bool waitForRunEnd(TForm1& form1) {
    return QTest::qWaitFor([&] { return !form1.operationRunning(); }, 60000);
}

WorkingDirectoryGuard::WorkingDirectoryGuard() : saved_(fs::currentDirectory()) {}
WorkingDirectoryGuard::~WorkingDirectoryGuard() { fs::setCurrentDirectory(saved_); }

} // namespace diskorra::ui::test
