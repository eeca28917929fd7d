// The list verb: every file and directory of an image with its size.
#include "cli/commands.hpp"
#include "extract/image_reader.hpp"

#include <iomanip>
#include <memory>

namespace diskorra::cli {

namespace {

void runList(const CliContext& context, const std::string& image) {
    requireCompatibleSwitches(context);
    requireImageFile(image);
    // Ten columns hold any u32 size, so the paths line up.
    listImage(image, [&](const ListedEntry& entry) {
        context.out << std::setw(10) << entry.size << "  " << printable(entry.path) << (entry.isDirectory ? "/" : "") << '\n';
    });
    context.out.flush();
}

} // namespace

void setupList(CLI::App& app, CliContext& context) {
    auto image = std::make_shared<std::string>();
    CLI::App* verb = app.add_subcommand("list", "List every file and directory of an image with its size in bytes");
    verb->add_option("IMAGE", *image, "Image file to read")->required();
    addOutputSwitches(*verb, context);
    verb->callback([&context, image] { runList(context, *image); });
}

} // namespace diskorra::cli
