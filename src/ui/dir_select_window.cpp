// TForm2: layout and handlers of the directory chooser.
#include "ui/dir_select_window.hpp"

#include "host/fs.hpp"
#include "ui/dialogs.hpp"
#include "ui/directory_list_box.hpp"
#include "ui/drive_combo_box.hpp"
#include "ui/push_button.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/window_setup.hpp"
#include "ui/xp_group_box.hpp"

namespace diskorra::ui {

TForm2::TForm2(Dialogs& dialogs) : dialogs_(dialogs) {
    setObjectName(QStringLiteral("Form2"));
    setUpToolWindow(*this, kWindowCaption, 362, 232, msSansSerif8());

    Button1 = addButton(this, "Button1", QStringLiteral("Accept"), {280, 200, 65, 25});
    Button2 = addButton(this, "Button2", QStringLiteral("Cancel"), {16, 200, 65, 25});
    auto* group = addGroup(this, "XPGroupBox1", QStringLiteral("Please select a directory :"), {8, 8, 345, 185});
    DriveComboBox1 = new TDriveComboBox(group);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    DriveComboBox1->setGeometry(8, 16, 225, 19);
    Button3 = addButton(group, "Button3", QStringLiteral("Create Directory"), {240, 16, 97, 17});
    DirectoryListBox1 = new TDirectoryListBox(group);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setGeometry(8, 40, 329, 137);

    // Both start on the working directory's drive.
    DriveComboBox1->setDrive(DirectoryListBox1->drive());

    setTabOrder(Button1, Button2);
    setTabOrder(Button2, DriveComboBox1);
    setTabOrder(DriveComboBox1, Button3);
    setTabOrder(Button3, DirectoryListBox1);
    Button1->setFocus();

    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm2::Button3Click);
    connect(DriveComboBox1, &QComboBox::currentIndexChanged, this, &TForm2::DriveComboBox1Change);
}

std::optional<QString> TForm2::chooseDirectory() {
    exec(); // the modal result is not looked at: the buttons leave their answer in answer_
    return answer_;
}

void TForm2::Button1Click() {
    answer_ = DirectoryListBox1->directory();
    close();
}

void TForm2::Button2Click() {
    answer_.reset();
    close();
}

void TForm2::DriveComboBox1Change() {
    if (DriveComboBox1->currentIndex() < 0) return; // emptied for a drive it does not list
    // A drive that cannot be entered leaves the list where it was, so the box goes back to the list's drive.
    if (!DirectoryListBox1->setDrive(DriveComboBox1->drive())) DriveComboBox1->setDrive(DirectoryListBox1->drive());
}

void TForm2::Button3Click() {
    const QString name =
        dialogs_.inputBox(this, QStringLiteral("DISKORRA - MAKE DIRECTORY"), QStringLiteral("Please enter new Directoryname:"), {});
    if (!name.isEmpty()) {
        const QString dir = DirectoryListBox1->directory();
        // A root already ends with its separator.
        const std::string path = dir.endsWith(QLatin1Char(fs::separator()))
                                     ? (dir + name).toStdString()
                                     : fs::joinPath(dir.toStdString(), name.toStdString());
        fs::createDirectory(path); // an existing or impossible name is silently ignored
    }
    DirectoryListBox1->reread();
}

} // namespace diskorra::ui
