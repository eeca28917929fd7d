// Shared helpers of the window tests.
#include "ui_test_support.hpp"

#include "host/fs.hpp"
#include "ui/ui_fonts.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace diskorra::ui::test {

// Returns at once, so it has to be called before the code that opens the window. A timer looks for
// an active modal window every 5 ms, and the modal's own event loop keeps that timer firing while
// the caller is blocked.
void onNextModal(std::function<void(QWidget*)> action) {
    auto* timer = new QTimer(qApp);
    auto* waited = new QElapsedTimer;
    waited->start();
    QObject::connect(timer, &QTimer::timeout, [timer, waited, action] {
        QWidget* modal = QApplication::activeModalWidget();
        // Give up after a while so a window that never comes up fails the test instead of hanging it.
        if (!modal && waited->elapsed() < 10000) return;
        // Clean up before running action: action may spin another event loop, where a live timer
        // would fire again and read the deleted clock. The timer goes by deleteLater because its
        // own signal is running this lambda.
        timer->stop();
        timer->deleteLater();
        delete waited;
        if (modal) action(modal);
    });
    timer->start(5);
}

TestProgram::TestProgram(const QStringList& arguments) {
    loadProgramFonts();
    // dialogs is declared before windows, so it exists before them and outlives them.
    windows = std::make_unique<ProgramWindows>(dialogs, arguments);
}

bool TestProgram::showMainWindow() {
    // Armed before show(), since the disclaimer may block as soon as it comes up.
    onNextModal([](QWidget* modal) { control<QPushButton>(*modal, QStringLiteral("Button2"))->click(); });
    windows->form1.show();
    return QTest::qWaitForWindowExposed(&windows->form1);
}

bool waitForRunEnd(TForm1& form1) {
    // The condition is tested before any waiting, so an idle window gives true at once; the limit
    // is 60 seconds.
    return QTest::qWaitFor([&] { return !form1.operationRunning(); }, 60000);
}

QStringList cutTexts(QWidget& window) {
    // What a button's frame and a group's caption inset take from their width.
    constexpr int kButtonFrame = 4;
    constexpr int kCaptionInset = 6 + 2 * 2;
    QStringList cut;
    // "name: text (needs N, has M)"
    const auto note = [&cut](const QWidget* control, const QString& text, qreal needs, int has) {
        // An exact fit passes: 80 in 80 is fine, 80.5 in 80 is noted.
        if (needs > has) cut << QStringLiteral("%1: %2 (needs %3, has %4)").arg(control->objectName(), text).arg(needs).arg(has);
    };
    for (QLabel* label : window.findChildren<QLabel*>()) {
        const QString text = label->text();
        // Wrapped labels compare heights, so their N and M are vertical; the other notes give
        // widths.
        if (label->wordWrap())
            note(label, text.left(20), label->heightForWidth(label->width()), label->height());
        else
            note(label, text, QFontMetricsF(label->font()).tightBoundingRect(text.trimmed()).right(), label->width());
    }
    for (QPushButton* button : window.findChildren<QPushButton*>())
        note(button, button->text(), QFontMetricsF(button->font()).horizontalAdvance(button->text()), button->width() - kButtonFrame);
    // With an inset of 10, a group 100 wide has 90 for its title.
    for (QGroupBox* group : window.findChildren<QGroupBox*>())
        note(group, group->title(), QFontMetricsF(group->font()).horizontalAdvance(group->title()), group->width() - kCaptionInset);
    return cut;
}

WorkingDirectoryGuard::WorkingDirectoryGuard() : saved_(fs::currentDirectory()) {}
// Runs on early returns too, so a failed check does not leave later tests in another directory.
WorkingDirectoryGuard::~WorkingDirectoryGuard() { fs::setCurrentDirectory(saved_); }

} // namespace diskorra::ui::test
