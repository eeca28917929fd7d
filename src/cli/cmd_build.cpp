// The build verb: a directory tree into an image.
#include "builder/create_iso.hpp"
#include "builder/output_names.hpp"
#include "cli/commands.hpp"
#include "cli/console_sink.hpp"
#include "cli/default_paths.hpp"
#include "cli/image_output.hpp"
#include "cli/sizes.hpp"
#include "host/fs.hpp"

#include <memory>

namespace diskorra::cli {

namespace {

struct BuildArgs {
    std::string dir;
    std::string image;
    ImageOutputArgs output;
};

// IMAGE, else DIR's name with the extension of the kind asked for, beside DIR.
std::string imagePath(const BuildArgs& args) {
    if (!args.image.empty()) return args.image;
    const std::string beside = defaultImagePath(args.dir); // NAME.iso
    const ContainerKind kind = args.output.to.value_or(ContainerKind::Plain);
    return fs::stripExtension(beside) + extensionOf(kind);
}

void runBuild(const CliContext& context, const BuildArgs& args) {
    requireCompatibleSwitches(context);
    if (!fs::directoryExists(args.dir)) throw CliError("No such directory: " + args.dir);
    const std::string image = imagePath(args);
    const ImageOptions options = imageOptions(args.output, outputKind(args.output, image));
    refuseExistingOutputs(possibleOutputFiles(image, options.format), args.output.force);

    ConsoleSink sink(context);
    const std::vector<std::string> written = buildImage(args.dir, image, options, sink);
    sink.finish();
    if (!context.quiet)
        context.out << "ISO File successfully created. (" << joinedPaths(written) << ", "
                    << groupedCount(sink.totalFiles()) << (sink.totalFiles() == 1 ? " file, " : " files, ")
                    << humanBytes(sink.totalBytes()) << ")" << std::endl;
}

} // namespace

void setupBuild(CLI::App& app, CliContext& context) {
    auto args = std::make_shared<BuildArgs>();
    CLI::App* verb = app.add_subcommand("build", "Build an image from a directory tree");
    verb->add_option("DIR", args->dir, "Content root directory")->required();
    verb->add_option("IMAGE", args->image,
                     "Image file to write, which must not exist unless --force is given; an existing one is "
                     "replaced only once the new image is complete (default: DIR's name with the output's "
                     "extension added, beside DIR)");
    addImageOutputOptions(*verb, args->output, "IMAGE", "Build");
    addOutputSwitches(*verb, context);
    verb->callback([&context, args] { runBuild(context, *args); });
}

} // namespace diskorra::cli
