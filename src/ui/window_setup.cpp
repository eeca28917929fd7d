// Frame, placement and control makers shared by the four windows.
#include "ui/window_setup.hpp"

#include "ui/push_button.hpp"
#include "ui/xp_group_box.hpp"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>

namespace diskorra::ui {

// The flags and the fixed size come first because the closing centring reads the window's size. Qt
// hides a visible window when its flags change, so this belongs before show().
void setUpToolWindow(QWidget& window, const QString& caption, int clientWidth, int clientHeight, const QFont& font) {
    // CustomizeWindowHint drops the default title bar buttons, leaving just those named here.
    window.setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window.setWindowTitle(caption);
    window.setFixedSize(clientWidth, clientHeight);
    window.setFont(font);
    centreOnScreen(window);
}

void centreOnScreen(QWidget& window) {
    // Without any screen the window stays where it is.
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame(QPoint(0, 0), window.size());
    // A 400 by 300 window on an available area of 1920 by 1040 at 0,0 has its centre put at
    // 959,519 and its corner at 760,370.
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

TXPGroupBox* addGroup(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
    // The parent owns the control and deletes it, so callers must not. A control added to a parent
    // already visible stays hidden until shown.
    auto* group = new TXPGroupBox(caption, parent);
    group->setObjectName(QLatin1String(name));
    group->setGeometry(geometry);
    return group;
}

QLabel* addLabel(QWidget* parent, const char* name, const QString& text, QRect geometry, Qt::Alignment horizontal) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    // Text starts at the top, and a text longer than the label is cut off at its edge.
    label->setAlignment(horizontal | Qt::AlignTop);
    // Qt would otherwise guess the format and render text that looks like HTML as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLineEdit* addEdit(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(geometry);
    return edit;
}

PushButton* addButton(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* button = new PushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    return button;
}

} // namespace diskorra::ui
