// Scripted answers and the record of what the windows showed.
#include "scripted_dialogs.hpp"

namespace diskorra::ui::test {

QList<Shown> ScriptedDialogs::messages() const {
    QList<Shown> result;
    for (const Shown& s : shown)
        if (s.kind == Shown::Kind::Message) result << s;
    return result;
}

void ScriptedDialogs::message(const QString& text, const QString& caption, MessageIcon icon) {
    Shown s{Shown::Kind::Message, caption, text, icon, {}, {}};
    shown << s;
    if (onMessage) onMessage(s);
}

std::optional<QString> ScriptedDialogs::nextFileName(Shown::Kind kind, const FileDialogRequest& request) {
    shown << Shown{kind, request.title, {}, MessageIcon::None, request, {}};
    if (fileNames.empty()) return std::nullopt;
    const QString answer = fileNames.front();
    fileNames.pop_front();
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
    return answer.isNull() ? defaultText : answer;
}

} // namespace diskorra::ui::test
