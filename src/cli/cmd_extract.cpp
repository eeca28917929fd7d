// The extract verb: an image into a directory tree.
#include "cli/commands.hpp"
#include "cli/console_sink.hpp"
#include "cli/created_directories.hpp"
#include "cli/default_paths.hpp"
#include "cli/image_inputs.hpp"
#include "extract/extract_iso.hpp"
#include "extract/image_finder.hpp"
#include "cli/sizes.hpp"
#include "host/fs.hpp"
#include "image/image_error.hpp"
#include "image/part_names.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace diskorra::cli {

namespace {

struct ExtractArgs {
    std::vector<std::string> paths; // IMAGE... [DIR]
    std::string outDir;
    bool noSpaceCheck = false;
    bool recursive = false;
};

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && fs::isSeparator(path.back())) path.pop_back();
    return path;
}

// dir as the success line names it: ending in one separator, the host's own
// ("out/" on POSIX, "out\" on Windows; a root stays as it is).
std::string asDirectory(std::string dir) {
    while (!dir.empty() && fs::isSeparator(dir.back())) dir.pop_back();
    return dir + fs::separator();
}

// A default directory that already holds something is most likely the tree
// the image was built from (build game/, then extract game.iso).
void refuseFilledDefault(const std::string& dir, const std::string& image) {
    if (!fs::directoryExists(dir) || fs::isEmptyDirectory(dir)) return;
    throw CliError("The default target directory " + dir + " exists and is not empty; to extract into it anyway, "
                   "name it: diskorra-cli extract " + image + " " + dir);
}

// One image into dir; named: the user named dir, so it may hold things already.
void extractInto(const CliContext& context, const ExtractArgs& args, const std::string& image, const std::string& dir,
                 bool named) {
    requireImageFile(image);
    if (!named) refuseFilledDefault(dir, image);
    std::optional<SourceImage> source;
    try {
        source.emplace(image);
    } catch (const ImageError& e) {
        if (e.kind() != ErrorKind::NotAnImage) throw;
        throw CliError(image + ": " + joinLines(kNotAnImageNotice));
    }
    CreatedDirectories created(dir);

    ConsoleSink sink(context);
    ExtractOptions options;
    options.checkFreeSpace = !args.noSpaceCheck;
    const ExtractResult extracted = extractISO(*source, dir, sink, options);
    sink.finish();
    created.keep();
    if (!context.quiet)
        context.out << "ISO File successfully extracted. (to " << printable(asDirectory(dir)) << ", "
                    << groupedCount(extracted.files) << (extracted.files == 1 ? " file, " : " files, ")
                    << humanBytes(extracted.bytes) << ")" << std::endl;
}

// As extractInto; stopped by Ctrl-C, it says what the target then holds, as the window does.
void extractOne(const CliContext& context, const ExtractArgs& args, const std::string& image, const std::string& dir,
                bool named) {
    try {
        extractInto(context, args, image, dir, named);
    } catch (const OperationCancelled&) {
        // A directory the run created and put nothing into is gone again.
        if (!fs::directoryExists(dir)) throw;
        throw OperationCancelled("the target directory " + dir + " holds an incomplete tree");
    }
}

// IMAGE... [DIR]: the last of several paths is DIR unless it holds an image
// (a file that is none is a DIR that extract then refuses as no directory).
bool endsWithDirectory(const std::vector<std::string>& paths) {
    if (paths.size() < 2 || fs::directoryExists(paths.back())) return paths.size() >= 2;
    const std::string& last = paths.back();
    return !imageFilesPresent(last, fs::fileExists) || !holdsImage(last);
}

void runExtract(const CliContext& context, const ExtractArgs& args) {
    requireCompatibleSwitches(context);
    std::vector<std::string> paths = args.paths;
    std::string dir;
    if (endsWithDirectory(paths)) {
        dir = paths.back();
        paths.pop_back();
        if (!args.outDir.empty()) throw CliError("Give the target either as DIR or with --out-dir, not both");
    }
    const std::vector<std::string> images = expandImageArguments(paths, args.recursive);
    if (!dir.empty() && images.size() > 1)
        throw CliError("Several images cannot share the target directory " + dir +
                       "; use --out-dir " + dir + " to extract each into a directory of its own there");

    // Every target is worked out first, so that two images never land in one.
    std::vector<std::string> targets;
    for (const std::string& image : images) {
        std::string target = !dir.empty() ? dir : defaultExtractDir(image);
        if (!args.outDir.empty()) target = fs::joinPath(args.outDir, fs::baseName(target));
        const std::string key = fs::absolutePath(withoutTrailingSlashes(target));
        for (std::size_t i = 0; i < targets.size(); ++i)
            if (fs::absolutePath(withoutTrailingSlashes(targets[i])) == key)
                throw CliError("Images " + images[i] + " and " + image + " would both be extracted into " + target +
                               "; extract them one at a time");
        targets.push_back(target);
    }
    // Created when missing, and removed again when nothing went into it.
    std::optional<CreatedDirectories> outDir;
    if (!args.outDir.empty()) outDir.emplace(args.outDir);
    std::size_t next = 0;
    forEachImage(context, images, [&](const std::string& image) {
        extractOne(context, args, image, targets[next++], !dir.empty());
    });
}

} // namespace

void setupExtract(CLI::App& app, CliContext& context) {
    auto args = std::make_shared<ExtractArgs>();
    CLI::App* verb = app.add_subcommand("extract", "Extract images into directory trees");
    verb->add_option("IMAGE", args->paths,
                     "Images to read, or directories of images, then the target directory DIR for one image, "
                     "created when missing (default: each image's name without its extension, beside the image, "
                     "which must not exist or be empty)")
        ->required();
    verb->add_option("--out-dir", args->outDir,
                     "Extract each image into a directory named after it in this directory, created when missing");
    addRecursiveFlag(*verb, args->recursive);
    verb->add_flag("--no-space-check", args->noSpaceCheck,
                   "Extract even when the image's files add up to more than the target's free space");
    addOutputSwitches(*verb, context);
    verb->callback([&context, args] { runExtract(context, *args); });
}

} // namespace diskorra::cli
