// TForm4, the debug console: a memo that receives the operations' trace lines
// while it is showing.
#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace diskorra::ui {

class TForm4 : public QWidget {
    Q_OBJECT
public:
    TForm4();

    // Adds text as the memo's new last line.
    void appendLine(const QString& text);

private:
    QPlainTextEdit* Memo1;
};

} // namespace diskorra::ui
