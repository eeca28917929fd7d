// TForm2, the directory chooser: drives, the directory list and "Create
// Directory"; it answers through chooseDirectory's return value.
#pragma once

#include "ui/tool_dialog.hpp"

#include <optional>

namespace diskorra::ui {

class Dialogs;
class PushButton;
class TDirectoryListBox;
class TDriveComboBox;

class TForm2 : public ToolDialog {
    Q_OBJECT
public:
    explicit TForm2(Dialogs& dialogs);

    // Shows the chooser modally until it is closed. Accept answers with the
    // list's current directory, Cancel with nothing; the frame's close box
    // gives the last answer again (an empty directory before the first).
    std::optional<QString> chooseDirectory();

public slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void DriveComboBox1Change();

private:
    Dialogs& dialogs_;
    std::optional<QString> answer_ = QString(""); // Accept's directory, or nothing after Cancel
    PushButton* Button1;
    PushButton* Button2;
    PushButton* Button3;
    TDriveComboBox* DriveComboBox1;
    TDirectoryListBox* DirectoryListBox1;
};

} // namespace diskorra::ui
