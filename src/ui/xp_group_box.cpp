// Painting of the XP-style group box.
#include "ui/xp_group_box.hpp"

#include <QPainter>

namespace diskorra::ui {

namespace {

bool themes = true;

// The XP theme's group box colours.
const QColor kFrameColour(208, 208, 191);
const QColor kCaptionColour(0, 70, 213);

constexpr qreal kCornerRadius = 3.0;
constexpr int kCaptionLeft = 6;
constexpr int kCaptionPadding = 2;

} // namespace

TXPGroupBox::TXPGroupBox(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

void TXPGroupBox::setThemesEnabled(bool enabled) { themes = enabled; }

void TXPGroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const int frameTop = metrics.height() / 2;
    // Themes also need a display of at least 16-bit colour.
    const bool themed = themes && depth() >= 16;
    if (themed) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(kFrameColour);
        painter.drawRoundedRect(QRectF(0.5, frameTop + 0.5, width() - 1.0, height() - frameTop - 1.0), kCornerRadius,
                                kCornerRadius);
    } else {
        // The classic etched frame: a shadow line with a highlight line beside it.
        const QRect frame(0, frameTop, width() - 2, height() - frameTop - 2);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(frame);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawRect(frame.translated(1, 1));
    }
    if (title().isEmpty()) return;
    const QRect captionRect(kCaptionLeft, 0, metrics.horizontalAdvance(title()) + 2 * kCaptionPadding, metrics.height());
    painter.fillRect(captionRect, palette().window());
    const QColor text = !isEnabled() ? palette().color(QPalette::Disabled, QPalette::WindowText)
                        : themed     ? kCaptionColour
                                     : palette().color(QPalette::WindowText);
    painter.setPen(text);
    painter.drawText(captionRect, Qt::AlignCenter | Qt::TextSingleLine, title());
}

} // namespace diskorra::ui
