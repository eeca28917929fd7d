// The command-line tool as a function, so tests can run it in-process.
#pragma once

#include "cli/cli_context.hpp"

#include <functional>
#include <ostream>

namespace diskorra::cli {

// Parses the arguments and runs the verb. Returns the exit code: 0 on success,
// 1 on a failure (its text on err), 2 on a usage error, 130 when the operation
// was stopped on request (cancelRequested, or the interrupt flag when empty).
int runCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
           TerminalInfo terminal = {}, std::function<bool()> cancelRequested = {});

} // namespace diskorra::cli
