// Entry of diskorra-cli.
#include "cli/cli_app.hpp"
#include "cli/interrupt.hpp"

#include <iostream>

int main(int argc, char** argv) {
    diskorra::cli::installInterruptHandlers();
    return diskorra::cli::runCli(argc, argv, std::cout, std::cerr, diskorra::cli::stderrTerminal());
}
