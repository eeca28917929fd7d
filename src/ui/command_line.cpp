// Copying the command line.
#include "ui/command_line.hpp"

namespace diskorra::ui {

QStringList commandLineArguments(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace diskorra::ui
