// The --layout option of the verbs that write images.
#include "cli/commands.hpp"
#include "cli/option_values.hpp"

namespace diskorra::cli {

// The names and the help text must be complete before takeOneOf and add_option receive them at the
// end. layout is bound by reference and keeps the value the caller gave it when the option is
// absent.
void addLayoutOption(CLI::App& verb, TableLayout& layout, bool keep) {
    std::vector<std::pair<std::string, TableLayout>> names{{"chain", TableLayout::Chain},
                                                           {"console", TableLayout::Console}};
    std::string help = "Directory tables as balanced trees that keep every entry inside one sector, with an empty "
                       "directory as one sector, as every other tool writes them and consoles and emulators load them "
                       "(console, the default), or as a chain in name order (chain), as the desktop program writes "
                       "them";
    // Name and help are added together, so a verb without keep neither mentions it nor accepts it:
    // "keep" is then refused as an unknown value.
    if (keep) {
        names.emplace_back("keep", TableLayout::Keep);
        help += "; or every table and file's data at the sector it has in the source, zeros elsewhere, the image "
                "cut after the last one (keep)";
    }
    takeOneOf(*verb.add_option("--layout", layout, help), names);
}

} // namespace diskorra::cli
