// The --layout option of the verbs that write images.
#include "cli/commands.hpp"
#include "cli/option_values.hpp"

namespace diskorra::cli {

void addLayoutOption(CLI::App& verb, TableLayout& layout) {
    CLI::Option* option = verb.add_option("--layout", layout,
                    "Directory tables as balanced trees that keep every entry inside one sector, with an empty "
                    "directory as one sector, as every other tool writes them and consoles and emulators load them "
                    "(console, the default), or as a chain in name order (chain), as the desktop program writes them");
    takeOneOf(*option, std::vector<std::pair<std::string, TableLayout>>{{"chain", TableLayout::Chain},
                                                                        {"console", TableLayout::Console}});
}

} // namespace diskorra::cli
