// The --layout option of the verbs that write images.
#include "cli/commands.hpp"

#include <map>

namespace diskorra::cli {

void addLayoutOption(CLI::App& verb, TableLayout& layout) {
    const std::map<std::string, TableLayout> names{{"chain", TableLayout::Chain}, {"console", TableLayout::Console}};
    verb.add_option("--layout", layout,
                    "Directory tables as a chain in name order (chain, the default) or as balanced trees that "
                    "keep every entry inside one sector, as console loaders write them (console)")
        ->transform(CLI::CheckedTransformer(names))
        ->option_text("chain|console");
}

} // namespace diskorra::cli
