// The get verb: named files or directories of an image copied out, each with
// what lies below it, or one file's bytes to standard output.
#include "cli/commands.hpp"
#include "cli/console_sink.hpp"
#include "cli/created_directories.hpp"
#include "cli/output_paths.hpp"
#include "extract/image_get.hpp"
#include "host/fs.hpp"

#include <memory>

namespace diskorra::cli {

namespace {

struct GetOptions {
    std::string image;
    std::vector<std::string> paths;
    std::string dir = ".";
    bool force = false;
};

void runGet(const CliContext& context, const GetOptions& options) {
    requireImageFile(options.image);
    const bool toStdout = options.dir == "-";
    if (toStdout && options.paths.size() != 1) throw CliError("-C - writes exactly one file to standard output");

    SourceImage image(options.image);
    ConsoleSink sink(context);
    ImageGet get(image, options.paths, sink);
    if (toStdout) {
        if (!get.namesAFile()) throw CliError("Not a file, cannot write it to standard output: " + options.paths[0]);
        get.readFile([&](const unsigned char* data, std::size_t n) {
            context.out.write(reinterpret_cast<const char*>(data), std::streamsize(n));
        });
        return;
    }
    // A name the host reserves is refused before DIR is looked at: on Windows
    // "trail." would otherwise be taken for DIR/trail.
    get.refuseReservedNames();
    // What the run writes at the top of DIR, each named entry under its own
    // name: nothing there is replaced unless asked.
    for (const NamedEntry& entry : get.named()) {
        const std::string path = fs::joinPath(options.dir, entry.name);
        if (!entry.isDirectory) refuseExistingOutput(path, options.force);
        else if (!options.force && fs::entryExists(path)) throw CliError(path + " exists; use --force to copy into it");
    }
    CreatedDirectories created(options.dir);
    get.copyInto(options.dir);
    created.keep();
}

} // namespace

void setupGet(CLI::App& app, CliContext& context) {
    auto options = std::make_shared<GetOptions>();
    CLI::App* verb = app.add_subcommand("get", "Copy files or directories out of an image, each with what lies below it");
    verb->add_option("IMAGE", options->image, "Image file to read")->required();
    verb->add_option("PATH", options->paths, "Paths inside the image, '/' separated, letters in any case")->required();
    verb->add_option("-C,--directory", options->dir,
                     "Directory to copy into, created when missing (default: the current directory); - writes one "
                     "file to standard output")
        ->capture_default_str();
    addForceOption(*verb, options->force);
    verb->callback([&context, options] { runGet(context, *options); });
}

} // namespace diskorra::cli
