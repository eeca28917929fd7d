// A window shown modally that has no cancel button: Esc does not close it.
#pragma once

#include <QDialog>

namespace diskorra::ui {

class ToolDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace diskorra::ui
