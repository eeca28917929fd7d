// The build verb: a directory tree into an image.
#include "builder/create_iso.hpp"
#include "cli/commands.hpp"
#include "cli/console_sink.hpp"
#include "cli/default_paths.hpp"
#include "cli/output_paths.hpp"
#include "cli/sizes.hpp"
#include "host/fs.hpp"

#include <memory>

namespace diskorra::cli {

namespace {

struct BuildArgs {
    std::string dir;
    std::string image;
    TableLayout layout = TableLayout::Console;
    bool force = false;
};

void runBuild(const CliContext& context, const BuildArgs& args) {
    requireCompatibleSwitches(context);
    if (!fs::directoryExists(args.dir)) throw CliError("No such directory: " + args.dir);
    std::string image = args.image.empty() ? defaultImagePath(args.dir) : args.image;
    refuseExistingOutput(image, args.force);

    ConsoleSink sink(context);
    createISO(image, args.dir, sink, fileStreamOpener(), args.layout);
    sink.finish();
    if (!context.quiet)
        context.out << "ISO File successfully created. (" << printable(image) << ", " << groupedCount(sink.totalFiles())
                    << (sink.totalFiles() == 1 ? " file, " : " files, ") << humanBytes(sink.totalBytes()) << ")"
                    << std::endl;
}

} // namespace

void setupBuild(CLI::App& app, CliContext& context) {
    auto args = std::make_shared<BuildArgs>();
    CLI::App* verb = app.add_subcommand("build", "Build an image from a directory tree");
    verb->add_option("DIR", args->dir, "Content root directory")->required();
    verb->add_option("IMAGE", args->image,
                     "Image file to write, which must not exist unless --force is given; an existing one is "
                     "replaced only once the new image is complete (default: DIR's name with \".iso\" added, beside DIR)");
    addForceOption(*verb, args->force);
    addLayoutOption(*verb, args->layout);
    addOutputSwitches(*verb, context);
    verb->callback([&context, args] { runBuild(context, *args); });
}

} // namespace diskorra::cli
