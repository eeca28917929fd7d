// Runs diskorra-cli in-process and keeps what it printed.
#pragma once

#include "cli/cli_app.hpp"

#include <sstream>
#include <string>
#include <vector>

namespace diskorra::test {

struct CliResult {
    int code = -1;
    std::string out;
    std::string err;
};

// What a terminal shows after output: one string per line, the last one the
// line the cursor is on. "\r" returns to the line's start and what follows
// overwrites; trailing blanks are dropped.
inline std::vector<std::string> screenLines(const std::string& output) {
    std::vector<std::string> lines(1);
    std::size_t column = 0;
    for (char c : output) {
        std::string& line = lines.back();
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lines.emplace_back();
            column = 0;
        } else {
            if (column < line.size()) line[column] = c;
            else line += c;
            ++column;
        }
    }
    for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
    return lines;
}

inline CliResult runCliWith(std::vector<std::string> args, cli::TerminalInfo terminal = {}) {
    args.insert(args.begin(), "diskorra-cli");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out;
    std::ostringstream err;
    CliResult result;
    result.code = cli::runCli(static_cast<int>(argv.size()), argv.data(), out, err, terminal);
    result.out = out.str();
    result.err = err.str();
    return result;
}

} // namespace diskorra::test
