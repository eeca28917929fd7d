// TForm2, the directory chooser: drives, the directory list and "Create
// Directory"; it answers through the main window's SelectedDir.
#pragma once

#include "ui/tool_dialog.hpp"

namespace diskorra::ui {

class Dialogs;
class PushButton;
class TDirectoryListBox;
class TDriveComboBox;
class TForm1;

class TForm2 : public ToolDialog {
    Q_OBJECT
public:
    TForm2(TForm1& mainWindow, Dialogs& dialogs);

public slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void DriveComboBox1Change();

private:
    TForm1& mainWindow_;
    Dialogs& dialogs_;
    PushButton* Button1;
    PushButton* Button2;
    PushButton* Button3;
    TDriveComboBox* DriveComboBox1;
    TDirectoryListBox* DirectoryListBox1;
};

} // namespace diskorra::ui
