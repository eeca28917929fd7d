// The list verb: every file and directory of an image with its size.
#include "cli/commands.hpp"
#include "cli/console_sink.hpp"
#include "cli/image_inputs.hpp"
#include "extract/image_reader.hpp"
#include "host/file_stream.hpp"

#include <iomanip>
#include <memory>

namespace diskorra::cli {

namespace {

struct ListOptions {
    std::vector<std::string> images;
    bool recursive = false;
};

void runList(const CliContext& context, const ListOptions& options) {
    requireCompatibleSwitches(context);
    const std::vector<std::string> images = expandImageArguments(options.images, options.recursive);
    const bool batch = images.size() > 1 || namesFolder(options.images);
    bool first = true;
    forEachImage(context, images, [&](const std::string& image) {
        requireImageFile(image);
        // Several images, or a folder's: each listing under its image's name, as ls does with folders.
        if (batch) context.out << (first ? "" : "\n") << printable(image) << ":\n";
        first = false;
        // Ten columns hold any u32 size, so the paths line up.
        WalkedImage opened(image, fileStreamOpener());
        ConsoleSink sink(context);
        listImage(
            opened,
            [&](const ListedEntry& entry) {
                context.out << std::setw(10) << entry.size << "  " << printable(entry.path)
                            << (entry.isDirectory ? "/" : "") << '\n';
            },
            sink);
        context.out.flush();
    }, {}, batch);
}

} // namespace

void setupList(CLI::App& app, CliContext& context) {
    auto options = std::make_shared<ListOptions>();
    CLI::App* verb = app.add_subcommand("list", "List every file and directory of an image with its size in bytes");
    verb->add_option("IMAGE", options->images, "Images to read, or directories of images")->required();
    addRecursiveFlag(*verb, options->recursive);
    addOutputSwitches(*verb, context);
    verb->callback([&context, options] { runList(context, *options); });
}

} // namespace diskorra::cli
