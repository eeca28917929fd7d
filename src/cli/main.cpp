// Entry of diskorra-cli.
#include "cli/cli_app.hpp"
#include "host/console.hpp"
#include "host/interrupt.hpp"

#include <iostream>
#include <vector>

int main(int argc, char** argv) {
    diskorra::host::installInterruptHandlers();
    const std::vector<std::string> args = diskorra::host::utf8Arguments(argc, argv);
    std::vector<const char*> pointers;
    // The pointers borrow the text held by args, which must stay alive and unchanged until runCli
    // returns. No null pointer ends the list, so the count passed is its only bound.
    for (const std::string& arg : args) pointers.push_back(arg.c_str());
    return diskorra::cli::runCli(int(pointers.size()), pointers.data(), std::cout, std::cerr,
                                 diskorra::cli::stderrTerminal());
}
