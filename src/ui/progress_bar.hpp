// The status area's progress bar: no text, and an empty bar (not a busy
// animation) for a maximum of 0.
#pragma once

#include <QProgressBar>

namespace diskorra::ui {

class ProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace diskorra::ui
