// What the four windows share: their captions, the fixed-size tool-window
// frame, centring, and makers for controls placed at laid-out pixel positions.
#pragma once

#include <QRect>
#include <QString>

class QFont;
class QLabel;
class QLineEdit;
class QWidget;

namespace diskorra::ui {

class PushButton;
class TXPGroupBox;

inline const QString kWindowCaption = QStringLiteral("MIRVALDE - DISKORRA RELEASE 1.1");
inline const QString kApplicationTitle = QStringLiteral("DISKORRA");

// A fixed-size tool window (thin caption, close box only) with the given client size and font.
void setUpToolWindow(QWidget& window, const QString& caption, int clientWidth, int clientHeight, const QFont& font);
// Centres a top-level window on the screen it belongs to.
void centreOnScreen(QWidget& window);

// Each control gets its design name as object name; geometry is left, top, width, height.
TXPGroupBox* addGroup(QWidget* parent, const char* name, const QString& caption, QRect geometry);
QLabel* addLabel(QWidget* parent, const char* name, const QString& text, QRect geometry,
                 Qt::Alignment horizontal = Qt::AlignLeft);
QLineEdit* addEdit(QWidget* parent, const char* name, const QString& text, QRect geometry);
PushButton* addButton(QWidget* parent, const char* name, const QString& text, QRect geometry);

} // namespace diskorra::ui
