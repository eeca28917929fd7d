// Helpers every verb of the command-line tool uses.
#include "cli/cli_context.hpp"

#include "host/fs.hpp"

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

std::string printable(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool c1 = byte == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
        if (c1) ++i; // U+0080..U+009F take two bytes in UTF-8
        shown += byte < 0x20 || byte == 0x7F || c1 ? '?' : text[i];
    }
    return shown;
}

void requireImageFile(const std::string& imagePath) {
    if (!fs::fileExists(imagePath)) throw CliError("No such image file: " + imagePath);
}

} // namespace diskorra::cli
