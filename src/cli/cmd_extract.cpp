// The extract verb: an image into a directory tree.
#include "cli/commands.hpp"
#include "cli/console_sink.hpp"
#include "cli/default_paths.hpp"
#include "extract/extract_iso.hpp"
#include "cli/sizes.hpp"
#include "host/fs.hpp"

#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace diskorra::cli {

namespace {

struct ExtractArgs {
    std::string image;
    std::string dir;
    bool noSpaceCheck = false;
};

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Creates dir and any missing parents; returns those it created, deepest first,
// so that a refused image leaves no empty directory behind.
std::vector<std::filesystem::path> createTargetDirectory(const std::string& dir) {
    namespace stdfs = std::filesystem;
    if (fs::directoryExists(dir)) return {};
    std::error_code error;
    if (stdfs::exists(dir, error)) throw CliError("Not a directory: " + dir);

    std::vector<stdfs::path> missing;
    for (stdfs::path p = withoutTrailingSlashes(dir); !p.empty() && !stdfs::exists(p, error); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    if (!stdfs::create_directories(withoutTrailingSlashes(dir), error) && !fs::directoryExists(dir))
        throw CliError("Cannot create directory " + dir + (error ? ": " + error.message() : ""));
    return missing;
}

// Directories this run created, removed again when the run fails before
// anything went into them; whatever was extracted stays.
class CreatedDirectories {
public:
    explicit CreatedDirectories(std::vector<std::filesystem::path> deepestFirst) : dirs_(std::move(deepestFirst)) {}
    ~CreatedDirectories() {
        if (kept_) return;
        std::error_code error;
        for (const auto& dir : dirs_) std::filesystem::remove(dir, error); // only ever removes an empty directory
    }
    CreatedDirectories(const CreatedDirectories&) = delete;
    CreatedDirectories& operator=(const CreatedDirectories&) = delete;
    void keep() { kept_ = true; }

private:
    std::vector<std::filesystem::path> dirs_;
    bool kept_ = false;
};

// A default directory that already holds something is most likely the tree
// the image was built from (build game/, then extract game.iso).
void refuseFilledDefault(const std::string& dir, const std::string& image) {
    std::error_code error;
    if (!fs::directoryExists(dir) || std::filesystem::is_empty(dir, error)) return;
    throw CliError("The default target directory " + dir + " exists and is not empty; to extract into it anyway, "
                   "name it: diskorra-cli extract " + image + " " + dir);
}

void runExtract(const CliContext& context, const ExtractArgs& args) {
    requireCompatibleSwitches(context);
    requireImageFile(args.image);
    std::string dir = args.dir.empty() ? defaultExtractDir(args.image) : args.dir;
    if (args.dir.empty()) refuseFilledDefault(dir, args.image);
    CreatedDirectories created(createTargetDirectory(dir));

    ConsoleSink sink(context);
    ExtractOptions options;
    options.checkFreeSpace = !args.noSpaceCheck;
    bool extracted = extractISO(args.image, dir, sink, fileStreamOpener(), options);
    sink.finish();
    if (!extracted) {
        std::string reason = "not an Xbox image";
        if (!sink.notices().empty()) {
            reason.clear();
            for (const std::string& text : sink.notices()) reason += (reason.empty() ? "" : " ") + text;
        }
        throw CliError(args.image + ": " + reason);
    }
    created.keep();
    if (!context.quiet)
        context.out << "ISO File successfully extracted. (to " << printable(withoutTrailingSlashes(dir))
                    << (dir == "/" ? "" : "/") << ", " << groupedCount(sink.totalFiles())
                    << (sink.totalFiles() == 1 ? " file, " : " files, ") << humanBytes(sink.totalBytes()) << ")"
                    << std::endl;
}

} // namespace

void setupExtract(CLI::App& app, CliContext& context) {
    auto args = std::make_shared<ExtractArgs>();
    CLI::App* verb = app.add_subcommand("extract", "Extract an image into a directory tree");
    verb->add_option("IMAGE", args->image, "Image file to read")->required();
    verb->add_option("DIR", args->dir,
                     "Target directory, created when missing (default: the image's name without its extension, "
                     "beside the image, which must not exist or be empty)");
    verb->add_flag("--no-space-check", args->noSpaceCheck,
                   "Extract even when the image's files add up to more than the target's free space");
    addOutputSwitches(*verb, context);
    verb->callback([&context, args] { runExtract(context, *args); });
}

} // namespace diskorra::cli
