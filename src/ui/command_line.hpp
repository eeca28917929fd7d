// The program's command line as the user typed it, and the two requests it
// answers before any window is made: its help and its version.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace diskorra::ui {

// argv[1] to argv[argc - 1]. Read before QApplication is made, which takes
// its own options ("-style fusion", "-platform ...") out of argv.
QStringList commandLineArguments(int argc, const char* const* argv);

// The text to print instead of starting the windows when the first argument
// is exactly "--help", "-h" or "--version"; nothing otherwise (any other
// argument is the windows' to read, as "--debug" is).
std::optional<QString> startAnswer(const QStringList& arguments);

// Writes text to standard output. A Windows program of the GUI subsystem has
// none of its own when started from a console: it writes to that console.
void printToConsole(const QString& text);

} // namespace diskorra::ui
