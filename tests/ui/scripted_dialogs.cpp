// Scripted answers and the record of what the windows showed.
#include "scripted_dialogs.hpp"

namespace diskorra::ui::test {

// Each dialog call is appended to shown first and then answered from the front of its queue, so
// the record also holds dialogs that had no scripted answer. Open and save dialogs share one queue
// of file names, used in call order. The filters return copies that keep the order of showing.
QList<Shown> ScriptedDialogs::ofKind(Shown::Kind kind) const {
    QList<Shown> result;
    for (const Shown& s : shown)
        if (s.kind == kind) result << s;
    return result;
}

QList<Shown> ScriptedDialogs::messages() const { return ofKind(Shown::Kind::Message); }
QList<Shown> ScriptedDialogs::questions() const { return ofKind(Shown::Kind::Question); }

void ScriptedDialogs::message(const QString& text, const QString& caption, MessageIcon icon) {
    Shown s{Shown::Kind::Message, caption, text, icon, {}, {}};
    shown << s;
    // The message is recorded before the callback runs, so a test that reads shown from inside it
    // already finds this entry.
    if (onMessage) onMessage(s);
}

bool ScriptedDialogs::question(const QString& text, const QString& caption) {
    shown << Shown{Shown::Kind::Question, caption, text, MessageIcon::None, {}, {}};
    if (answers.empty()) return false;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
}

std::optional<QString> ScriptedDialogs::nextFileName(Shown::Kind kind, const FileDialogRequest& request) {
    shown << Shown{kind, request.title, {}, MessageIcon::None, request, {}};
    if (fileNames.empty()) return std::nullopt;
    const QString answer = fileNames.front();
    fileNames.pop_front();
    // A null entry is used up like any other: with null and then "a" queued, the first dialog is
    // cancelled and the second gets "a".
    if (answer.isNull()) return std::nullopt;
    return answer;
}

std::optional<QString> ScriptedDialogs::getOpenFileName(QWidget*, const FileDialogRequest& request) {
    return nextFileName(Shown::Kind::OpenFile, request);
}

std::optional<QString> ScriptedDialogs::getSaveFileName(QWidget*, const FileDialogRequest& request) {
    return nextFileName(Shown::Kind::SaveFile, request);
}

QString ScriptedDialogs::inputBox(QWidget*, const QString& caption, const QString& prompt, const QString& defaultText) {
    shown << Shown{Shown::Kind::InputBox, caption, prompt, MessageIcon::None, {}, defaultText};
    if (inputs.empty()) return defaultText;
    const QString answer = inputs.front();
    inputs.pop_front();
    // An empty string that is not null counts as typed text and is returned as it is.
    return answer.isNull() ? defaultText : answer;
}

} // namespace diskorra::ui::test
