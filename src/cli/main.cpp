// Entry of diskorra-cli.
#include "cli/cli_app.hpp"

#include <iostream>

int main(int argc, char** argv) {
    return diskorra::cli::runCli(argc, argv, std::cout, std::cerr, diskorra::cli::stderrTerminal());
}
