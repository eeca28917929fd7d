// Modal windows that Esc leaves open.
#include "ui/tool_dialog.hpp"

#include <QKeyEvent>

namespace diskorra::ui {

void ToolDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace diskorra::ui
