// Push buttons that Enter presses only when they have the focus.
#include "ui/push_button.hpp"

#include <QKeyEvent>

namespace diskorra::ui {

PushButton::PushButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    // An auto-default button would let a dialog make it the default one.
    setAutoDefault(false);
    setDefault(false);
}

void PushButton::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

} // namespace diskorra::ui
