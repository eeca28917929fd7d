// What every verb of the command-line tool shares: its output streams, the
// terminal it may draw progress on, and the global switches.
#pragma once

#include "image/image_error.hpp"

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace diskorra::cli {

struct TerminalInfo {
    bool isTerminal = false; // stderr is a terminal: the progress line is drawn
    int columns = 80;        // its width, so the line never wraps
};

// How this process's stderr looks.
TerminalInfo stderrTerminal();

struct CliContext {
    std::ostream& out;
    std::ostream& err;
    TerminalInfo terminal;
    bool quiet = false;
    bool debug = false;
    std::function<bool()> cancelRequested; // the interrupt flag when empty
    std::function<double()> clock;         // seconds, for the progress line's rate; a steady clock when empty
};

// A failure the tool itself detects before handing over to the core.
class CliError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A verb that went on after failures has reported each of them already; the
// tool only exits with 1.
class FailuresReported : public std::runtime_error {
public:
    FailuresReported() : std::runtime_error("failures reported") {}
};

// Message texts separate their lines with "\r"; a terminal line wants them joined.
std::string joinLines(const std::string& text);

// Text as the tool prints it: control characters (C0, DEL, and the C1 range that
// names from an image can hold) become '?', so a name can neither break a line
// nor drive the terminal.
std::string printable(const std::string& text);

// Fails with a text naming the path unless it is an existing regular file, or
// names a split set whose first part is one.
void requireImageFile(const std::string& imagePath);

// Fails with a usage error when both -q and --debug were given, before or after the verb.
void requireCompatibleSwitches(const CliContext& context);

} // namespace diskorra::cli
