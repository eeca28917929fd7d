// The process's console: whether stderr is a terminal, and the arguments as UTF-8.
#pragma once

#include <string>
#include <vector>

namespace diskorra::host {

struct StderrTerminal {
    bool isTerminal = false;
    int columns = 0; // 0 when the width is not known
};

StderrTerminal stderrTerminal();

// The program's arguments as UTF-8. On Windows they come from the wide command
// line, whatever the ANSI code page, and the console is switched to UTF-8 output.
std::vector<std::string> utf8Arguments(int argc, char** argv);

} // namespace diskorra::host
