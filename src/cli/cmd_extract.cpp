// The extract verb: an image into a directory tree.
#include "cli/commands.hpp"
#include "cli/console_sink.hpp"
#include "cli/default_paths.hpp"
#include "extract/extract_iso.hpp"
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
        throw CliError("Cannot create directory " + dir);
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

void runExtract(const CliContext& context, const ExtractArgs& args) {
    requireImageFile(args.image);
    std::string dir = args.dir.empty() ? defaultExtractDir(args.image) : args.dir;
    CreatedDirectories created(createTargetDirectory(dir));

    ConsoleSink sink(context);
    bool extracted = extractISO(args.image, dir, sink);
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
    if (!context.quiet) context.out << "ISO File successfully extracted." << std::endl;
}

} // namespace

void setupExtract(CLI::App& app, CliContext& context) {
    auto args = std::make_shared<ExtractArgs>();
    CLI::App* verb = app.add_subcommand("extract", "Extract an image into a directory tree");
    verb->add_option("IMAGE", args->image, "Image file to read")->required();
    verb->add_option("DIR", args->dir,
                     "Target directory, created when missing (default: the image's name without its extension, "
                     "beside the image)");
    verb->callback([&context, args] { runExtract(context, *args); });
}

} // namespace diskorra::cli
