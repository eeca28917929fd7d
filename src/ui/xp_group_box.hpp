// TXPGroupBox: a captioned group box drawn in the XP style (rounded frame,
// caption over the frame's top edge), or as a plain etched one when themes are off.
#pragma once

#include <QGroupBox>

namespace diskorra::ui {

class TXPGroupBox : public QGroupBox {
    Q_OBJECT
public:
    TXPGroupBox(const QString& caption, QWidget* parent);

    // Program-wide, like the platform's theme switch; on by default.
    static void setThemesEnabled(bool enabled);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace diskorra::ui
