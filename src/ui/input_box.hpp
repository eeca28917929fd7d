// The one-line text input box: a prompt, an edit of at most 255 characters, OK and Cancel.
#pragma once

#include <QDialog>

class QLineEdit;

namespace diskorra::ui {

class InputBox : public QDialog {
    Q_OBJECT
public:
    InputBox(QWidget* parent, const QString& caption, const QString& prompt, const QString& defaultText);
    QString text() const;

private:
    QLineEdit* edit_;
};

} // namespace diskorra::ui
