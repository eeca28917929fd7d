// The repair verb: makes a split set whole again after a run that was
// replacing its parts was stopped (killed, the power cut), as its journal says.
#include "cli/commands.hpp"
#include "cli/console_output.hpp"
#include "host/file_stream.hpp"
#include "host/set_journal.hpp"
#include "image/part_names.hpp"

#include <memory>

namespace diskorra::cli {

namespace {

// NAME.EXT for any part NAME.N.EXT, else the name as given.
std::string setOf(const std::string& image) {
    const std::optional<PartName> part = parsePartName(image);
    return part ? part->setPath() : image;
}

void runRepair(const CliContext& context, const std::string& image) {
    requireCompatibleSwitches(context);
    const std::string set = setOf(image);
    // A game's manifest is committed with its parts: what a stopped run left of it goes too.
    const bool repaired = repairSet(set, fileStreamOpener(), {manifestPath(set)});
    if (context.quiet) return;
    if (repaired) context.out << "Repaired " << printable(set) << ": its parts are one whole set again" << std::endl;
    else context.out << "Nothing to repair: " << printable(set) << " has no stopped replacement" << std::endl;
}

} // namespace

void setupRepair(CLI::App& app, CliContext& context) {
    auto image = std::make_shared<std::string>();
    CLI::App* verb = app.add_subcommand(
        "repair", "Make a split set whole again after a run replacing its parts was stopped (finishing that "
                  "replacement, or undoing one that had failed), and remove the hidden files stopped runs left");
    verb->add_option("IMAGE", *image, "The set (NAME.EXT) or any of its parts (NAME.N.EXT)")->required();
    addOutputSwitches(*verb, context);
    verb->callback([&context, image] { runRepair(context, *image); });
}

} // namespace diskorra::cli
