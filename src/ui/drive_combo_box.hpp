// TDriveComboBox: the roots the user can pick from (mount points, "/" first).
#pragma once

#include <QComboBox>

namespace diskorra::ui {

class TDriveComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDriveComboBox(QWidget* parent);

    QString drive() const { return currentText(); }
    // Selects drive when it is listed; the change signal fires as for a user's choice.
    void setDrive(const QString& drive);
};

} // namespace diskorra::ui
