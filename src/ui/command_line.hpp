// The program's command line as the user typed it.
#pragma once

#include <QStringList>

namespace diskorra::ui {

// argv[1] to argv[argc - 1]. Read before QApplication is made, which takes
// its own options ("-style fusion", "-platform ...") out of argv.
QStringList commandLineArguments(int argc, const char* const* argv);

} // namespace diskorra::ui
