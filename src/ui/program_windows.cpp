// Making and wiring the four windows.
#include "ui/program_windows.hpp"

namespace diskorra::ui {

ProgramWindows::ProgramWindows(Dialogs& dialogs, const QStringList& arguments)
    : form1(dialogs), form2(dialogs), form3(), form4() {
    form1.attach(form2, form3, form4);
    form1.setArguments(arguments);
}

} // namespace diskorra::ui
