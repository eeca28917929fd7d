// A Dialogs answered ahead of time by the test, recording everything shown.
#pragma once

#include "ui/dialogs.hpp"

#include <QList>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

namespace diskorra::ui::test {

struct Shown {
    enum class Kind { Message, Question, OpenFile, SaveFile, InputBox };
    Kind kind;
    QString caption;    // message or question caption, dialog title or input box caption
    QString text;       // message or question text, or input prompt
    MessageIcon icon = MessageIcon::None;
    FileDialogRequest request; // file dialogs only
    QString defaultText;       // input box only
};

class ScriptedDialogs : public Dialogs {
public:
    // Answers, used in order; a null QString() is the user's Cancel, and a
    // dialog with no answer left is cancelled too.
    std::deque<QString> fileNames;
    std::deque<QString> inputs;
    // Answers to questions, true for Yes; a question with no answer left gets No.
    std::deque<bool> answers;
    // Called while a message is "up", so a test can look at the windows then.
    std::function<void(const Shown&)> onMessage;

    QList<Shown> shown;
    QList<Shown> messages() const;
    QList<Shown> questions() const;

    void message(const QString& text, const QString& caption, MessageIcon icon) override;
    bool question(const QString& text, const QString& caption) override;
    std::optional<QString> getOpenFileName(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<QString> getSaveFileName(QWidget* parent, const FileDialogRequest& request) override;
    QString inputBox(QWidget* parent, const QString& caption, const QString& prompt, const QString& defaultText) override;

private:
    QList<Shown> ofKind(Shown::Kind kind) const;
    std::optional<QString> nextFileName(Shown::Kind kind, const FileDialogRequest& request);
};

} // namespace diskorra::ui::test
