// The drive list, read once when the box is made.
#include "ui/drive_combo_box.hpp"

#include "host/fs.hpp"

#include <QStyle>

namespace diskorra::ui {

TDriveComboBox::TDriveComboBox(QWidget* parent) : QComboBox(parent) {
    const QIcon icon = style()->standardIcon(QStyle::SP_DriveHDIcon);
    for (const std::string& point : fs::mountPoints()) addItem(icon, QString::fromStdString(point));
}

void TDriveComboBox::setDrive(const QString& drive) {
    // A drive the box does not list (a network share) leaves it empty rather than naming another.
    setCurrentIndex(findText(drive));
}

} // namespace diskorra::ui
