// A push button that is never a window's default or cancel button: Enter and
// Space press it only while it has the focus.
#pragma once

#include <QPushButton>

namespace diskorra::ui {

class PushButton : public QPushButton {
    Q_OBJECT
public:
    PushButton(const QString& text, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace diskorra::ui
