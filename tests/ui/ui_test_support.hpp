// Helpers shared by the window tests: the windows as the program makes them,
// answering modal windows, and finding controls by their design names.
#pragma once

#include "scripted_dialogs.hpp"
#include "ui/program_windows.hpp"

#include <QString>
#include <QStringList>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace diskorra::ui::test {

// Runs action on the next modal window that comes up, from inside its own event loop.
void onNextModal(std::function<void(QWidget* modal)> action);

// The four windows with scripted dialogs, made after the fonts are loaded.
struct TestProgram {
    explicit TestProgram(const QStringList& arguments = {});
    ScriptedDialogs dialogs;
    std::unique_ptr<ProgramWindows> windows;

    // Shows the main window, accepting the disclaimer on the way; true when it is exposed.
    bool showMainWindow();
};

// Runs the event loop until the main window's run, if one was started, is over;
// false when it is still going after a generous wait.
[[nodiscard]] bool waitForRunEnd(TForm1& form1);

template <class T>
T* control(QWidget& window, const QString& name) {
    T* found = window.findChild<T*>(name);
    if (!found) throw std::runtime_error("no control " + name.toStdString() + " in " + window.objectName().toStdString());
    return found;
}

// The controls of window whose text its font does not fit: a one-line label's
// text (its ink; a trailing space aside), a word-wrapped label's lines, a
// button's text or a group's caption cut at the control's edge. Each as "name: text".
QStringList cutTexts(QWidget& window);

// Restores the working directory on scope exit; the directory chooser moves it.
class WorkingDirectoryGuard {
public:
    WorkingDirectoryGuard();
    ~WorkingDirectoryGuard();

private:
    std::string saved_;
};

inline QString qs(const std::string& s) { return QString::fromStdString(s); }

// Records what a widget showed each time it was painted; a null sample is not recorded.
class PaintProbe : public QObject {
public:
    PaintProbe(QWidget* watched, std::function<QString()> sample) : sample_(std::move(sample)) {
        watched->installEventFilter(this);
    }
    QStringList seen;

    // What was painted, each run of equal samples once.
    QStringList changes() const {
        QStringList result;
        for (const QString& s : seen)
            if (result.isEmpty() || result.last() != s) result << s;
        return result;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const QString sample = sample_();
            if (!sample.isNull()) seen << sample;
        }
        return false;
    }

private:
    std::function<QString()> sample_;
};

// The main window's status texts after a run that succeeded.
inline const QString kExtracted = QStringLiteral("ISO File successfully extracted.");
inline const QString kCreated = QStringLiteral("ISO File successfully created.");

// Which of the main window's ten controls (six buttons, four edits) are
// enabled, e.g. "1111111111".
inline QString enabledStates(QWidget& form1) {
    static const QStringList names{"Button1", "Button2", "Button3", "Button4", "Button5",
                                   "Button6", "Edit1",   "Edit2",   "Edit3",   "Edit4"};
    QString states;
    for (const QString& name : names) states += control<QWidget>(form1, name)->isEnabled() ? '1' : '0';
    return states;
}

} // namespace diskorra::ui::test
