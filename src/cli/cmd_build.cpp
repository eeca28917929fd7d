// The build verb: a directory tree into an image.
#include "builder/create_iso.hpp"
#include "builder/output_names.hpp"
#include "cli/commands.hpp"
#include "cli/console_output.hpp"
#include "cli/console_sink.hpp"
#include "cli/created_directories.hpp"
#include "cli/default_paths.hpp"
#include "cli/image_output.hpp"
#include "cli/output_paths.hpp"
#include "cli/sizes.hpp"
#include "host/fs.hpp"

#include <memory>
#include <optional>

namespace diskorra::cli {

namespace {

struct BuildArgs {
    std::string dir;
    // Empty when IMAGE is not given, which makes imagePath derive the path from DIR.
    std::string image;
    ImageOutputArgs output;
};

// IMAGE, else DIR's name with the extension of the kind written, beside DIR;
// for the console's hard disk, NAME/NAME.EXT beside DIR, NAME made of the
// title in DIR's default.xbe (else DIR's name) to suit FATX.
std::string imagePath(const CliContext& context, const BuildArgs& args, const OutputFormat& format) {
    if (!args.image.empty()) return args.image;
    const std::string beside = defaultImagePath(args.dir); // NAME.iso
    if (forConsole(args.output)) {
        const std::string stem = fs::stripExtension(fs::baseName(beside));
        const std::string name = gameNames(context, args.output.name, {titleOfFolder(args.dir)}, {stem}, format).front();
        const std::string out = gameOutput(fs::parentPath(beside), name, format);
        // With DIR /games/foo and the name foo, the output would be /games/foo/foo.iso, inside the
        // very tree being read, so the run stops here.
        if (fs::sameFile(fs::parentPath(out), args.dir))
            throw CliError("Cannot put the game's folder " + name + " beside " + args.dir +
                           ": it is the content root itself; give another name with --name, or IMAGE");
        return out;
    }
    // Only the .iso just added is taken off, so a dot in DIR's own name survives: game.v2 gives
    // game.v2.iso, then game.v2 with the kind's extension.
    return fs::stripExtension(beside) + extensionOf(format.kind);
}

void runBuild(const CliContext& context, const BuildArgs& args) {
    // The parser's exclusion is registered separately on the program and on the verb, so one
    // switch before the verb and the other after it is caught only here.
    requireCompatibleSwitches(context);
    if (!fs::directoryExists(args.dir)) throw CliError("No such directory: " + args.dir);
    const ImageOptions options = outputOptions(args.output, args.image);
    const std::string image = imagePath(context, args, options.format);
    const bool console = forConsole(args.output);
    // The image's size is not known yet, so a split output is checked under its numbered names
    // and, where its kind allows, its plain one.
    std::vector<std::string> outputs = possibleOutputFiles(image, options.format);
    if (console) {
        requireFatxNames(image, options.format);
        outputs.push_back(manifestPath(image));
    } else if (!args.output.target) {
        warnOfFatxName(context, image, options.format, [&] { return titleOfFolder(args.dir); },
                       fs::stripExtension(fs::baseName(image)));
    }
    // Comes before the folder is made and buildImage runs, so a refusal leaves no new folder or
    // partial image.
    refuseExistingOutputs(outputs, args.output.force);

    std::optional<CreatedDirectories> folder; // the game's own, for the console's hard disk
    if (console) folder.emplace(fs::parentPath(image));
    ConsoleSink sink(context);
    const WrittenImage built = buildImage(args.dir, image, console ? withManifest(options, image) : options, sink);
    sink.finish();
    std::vector<std::string> written = built.parts;
    const std::vector<std::string> alongside = console ? std::vector{manifestPath(image)} : std::vector<std::string>{};
    readBack(image, written, options.format, console ? rulesOf(*args.output.target).maxParts : 0, alongside);
    written.insert(written.end(), alongside.begin(), alongside.end());
    // Reached only when both the build and the read-back have returned without throwing; an
    // exception from either destroys folder without this call.
    if (folder) folder->keep();
    if (!context.quiet)
        context.out << "ISO File successfully created. (" << joinedPaths(written) << ", "
                    << groupedCount(built.files) << (built.files == 1 ? " file, " : " files, ")
                    << humanBytes(built.bytes) << ")" << std::endl;
}

} // namespace

void setupBuild(CLI::App& app, CliContext& context) {
    // The callback runs inside parse, after this function has returned, so it holds a share of
    // args; context is captured by reference and must outlive the parse.
    auto args = std::make_shared<BuildArgs>();
    CLI::App* verb = app.add_subcommand("build", "Build an image from a directory tree");
    verb->add_option("DIR", args->dir, "Content root directory")->required();
    verb->add_option("IMAGE", args->image,
                     "Image file to write, which must not exist unless --force is given; an existing one is "
                     "replaced only once the new image is complete (default: DIR's name with the output's "
                     "extension added, beside DIR)");
    addImageOutputOptions(*verb, args->output, "IMAGE", "Build", false);
    // These switches write to the same context fields as the program's own, so they work on either
    // side of the verb.
    addOutputSwitches(*verb, context);
    verb->callback([&context, args] { runBuild(context, *args); });
}

} // namespace diskorra::cli
