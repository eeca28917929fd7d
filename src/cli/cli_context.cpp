// Helpers every verb of the command-line tool uses.
#include "cli/cli_context.hpp"

#include "image/fs.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

namespace diskorra::cli {

TerminalInfo stderrTerminal() {
    TerminalInfo info;
    info.isTerminal = ::isatty(STDERR_FILENO) == 1;
    winsize size{};
    if (info.isTerminal && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) info.columns = size.ws_col;
    return info;
}

std::string joinLines(const std::string& text) {
    std::string joined;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            if (!joined.empty() && joined.back() != ' ') joined += ' ';
        } else {
            joined += c;
        }
    }
    while (!joined.empty() && joined.back() == ' ') joined.pop_back();
    return joined;
}

void requireImageFile(const std::string& imagePath) {
    if (!fs::fileExists(imagePath)) throw CliError("No such image file: " + imagePath);
}

} // namespace diskorra::cli
