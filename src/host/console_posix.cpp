// POSIX console: isatty and the terminal's window size; arguments are already bytes.
#include "host/console.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

namespace diskorra::host {

StderrTerminal stderrTerminal() {
    StderrTerminal info;
    info.isTerminal = ::isatty(STDERR_FILENO) == 1;
    winsize size{};
    if (info.isTerminal && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) info.columns = size.ws_col;
    return info;
}

std::vector<std::string> utf8Arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

} // namespace diskorra::host
