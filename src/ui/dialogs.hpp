// The one seam through which the windows show message boxes, file dialogs and
// the text input box; tests install a scripted implementation.
#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace diskorra::ui {

enum class MessageIcon { None, Stop };

struct FileDialogRequest {
    QString title;
    QString fileName;   // what the name box starts with
    QString initialDir;
    QString filter;     // "description|pattern|description|pattern..."
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A modal box with one OK button; lines of text are separated by "\r".
    virtual void message(const QString& text, const QString& caption, MessageIcon icon) = 0;
    // A modal box with Yes and No; true for Yes. Closing it answers No.
    virtual bool question(const QString& text, const QString& caption) = 0;
    // The chosen file's full path, or nothing when the user cancelled.
    virtual std::optional<QString> getOpenFileName(QWidget* parent, const FileDialogRequest& request) = 0;
    virtual std::optional<QString> getSaveFileName(QWidget* parent, const FileDialogRequest& request) = 0;
    // One line of at most kInputBoxMaxLength characters; Cancel yields defaultText.
    virtual QString inputBox(QWidget* parent, const QString& caption, const QString& prompt, const QString& defaultText) = 0;
};

inline constexpr int kInputBoxMaxLength = 255;

// The real dialogs of the running program.
class QtDialogs : public Dialogs {
public:
    void message(const QString& text, const QString& caption, MessageIcon icon) override;
    bool question(const QString& text, const QString& caption) override;
    std::optional<QString> getOpenFileName(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<QString> getSaveFileName(QWidget* parent, const FileDialogRequest& request) override;
    QString inputBox(QWidget* parent, const QString& caption, const QString& prompt, const QString& defaultText) override;
};

// Message texts separate lines with "\r"; widgets want "\n".
QString displayText(const QString& text);

// "ISO File (*.ISO)|*.ISO" -> "ISO File (*.ISO)"; a description without its
// patterns in brackets gets them appended, as the Qt dialogs read them from there.
QString qtNameFilters(const QString& filter);

// A save dialog's answer with the extension as typed. Wine's save dialog
// appends the filter's first extension ("ISO" of "*.ISO") unless the typed one
// is the same in the same case, so a typed "jogo.iso" comes back as
// "jogo.iso.ISO"; Windows compares without regard to case. That one ending is
// taken off; any other name is returned as it is.
QString keepTypedExtension(const QString& chosen, const QString& filter);

} // namespace diskorra::ui
