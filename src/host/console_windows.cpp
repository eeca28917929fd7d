// Windows console: stderr is a terminal when it is a console screen buffer.
#include "host/console.hpp"

#include "host/text_windows.hpp"

#include <shellapi.h>

namespace diskorra::host {

// Both functions ask Windows directly: one probes the stderr handle, the other splits the
// process's wide command line.
StderrTerminal stderrTerminal() {
    StderrTerminal info;
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &screen)) {
        info.isTerminal = true;
        // Both edges are inclusive: Left 0 and Right 119 give 120 columns.
        info.columns = screen.srWindow.Right - screen.srWindow.Left + 1;
    }
    return info;
}

std::vector<std::string> utf8Arguments(int argc, char** argv) {
    ::SetConsoleOutputCP(CP_UTF8);
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    // If the split fails, argv is returned as it came, not converted to UTF-8.
    if (!wide) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) args.push_back(win::utf8FromWide(wide[i]));
    ::LocalFree(wide);
    return args;
}

} // namespace diskorra::host
