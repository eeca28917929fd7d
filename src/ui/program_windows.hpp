// The program's four windows, made once each in their start-up order and wired together.
#pragma once

#include "ui/debug_window.hpp"
#include "ui/dir_select_window.hpp"
#include "ui/disclaimer_window.hpp"
#include "ui/main_window.hpp"

#include <QStringList>

namespace diskorra::ui {

class Dialogs;

struct ProgramWindows {
    // arguments: the command line without the program name.
    ProgramWindows(Dialogs& dialogs, const QStringList& arguments);

    // Declared in the order they are made: the main window first.
    TForm1 form1;
    TForm2 form2;
    TForm3 form3;
    TForm4 form4;
};

} // namespace diskorra::ui
