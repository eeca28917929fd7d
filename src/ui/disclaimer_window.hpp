// TForm3, the legal disclaimer shown modally at every start.
#pragma once

#include "ui/tool_dialog.hpp"

class QLabel;

namespace diskorra::ui {

class PushButton;

class TForm3 : public ToolDialog {
    Q_OBJECT
public:
    TForm3();

    static const QString kDisclaimerText; // lines separated by "\r"

public slots:
    void Button1Click(); // Cancel
    void Button2Click(); // Accept
    void FormCreate();

private:
    PushButton* Button1;
    PushButton* Button2;
    QLabel* Label1;
};

} // namespace diskorra::ui
