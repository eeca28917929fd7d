// The get verb: named files or directories of an image copied out, each with
// what lies below it, through the same safe target directories as extraction;
// or one file's bytes to standard output.
#include "builder/image_names.hpp"
#include "cli/commands.hpp"
#include "cli/image_open.hpp"
#include "cli/output_paths.hpp"
#include "host/fs.hpp"
#include "host/target_directory.hpp"
#include "image/codec.hpp"
#include "image/cp1252.hpp"
#include "image/image_walk.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace diskorra::cli {

namespace {

constexpr std::size_t kReadBlock = 1 << 20;

struct GetOptions {
    std::string image;
    std::vector<std::string> paths;
    std::string dir = ".";
    bool force = false;
};

// A path inside the image as the console compares it: each name upper-cased
// in Windows-1252, joined by '/'; nullopt when a name has no Windows-1252 form.
std::optional<std::string> lookupKey(const std::string& path) {
    std::string key;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) {
            std::optional<std::string> name = utf8ToCp1252(std::string_view(path).substr(start, end - start));
            if (!name) return std::nullopt;
            key += (key.empty() ? "" : "/") + nameOrderKey(*name);
        }
        start = end + 1;
    }
    return key;
}

// The first walk: which entries the paths name, and the directories on the way to them.
class Resolver final : public ImageVisitor {
public:
    explicit Resolver(const std::map<std::string, std::string>& wanted) : wanted_(wanted) {}

    void onFile(const WalkEntry& e) override { match(e); }
    bool enterDirectory(const WalkEntry& e) override {
        match(e);
        keys_.push_back(keyOf(e));
        dirs_.push_back(e.recordPosition);
        return true;
    }
    void leaveDirectory(const WalkEntry&) override {
        keys_.pop_back();
        dirs_.pop_back();
    }

    std::set<std::int64_t> selected;         // record positions of the named entries
    std::set<std::int64_t> onTheWay;         // directories holding a named entry, at any depth
    std::set<std::string> found;             // keys of wanted that matched
    std::vector<std::pair<std::string, bool>> names; // host name and whether a directory, of each named entry
    std::optional<WalkEntry> firstFile;      // the first named entry, when a file

private:
    std::string keyOf(const WalkEntry& e) const {
        std::string name = nameOrderKey(e.record.FileName);
        return keys_.empty() ? name : keys_.back() + "/" + name;
    }
    void match(const WalkEntry& e) {
        std::string key = keyOf(e);
        if (!wanted_.count(key)) return;
        found.insert(key);
        if (selected.insert(e.recordPosition).second) names.emplace_back(e.hostName, e.isDirectory);
        onTheWay.insert(dirs_.begin(), dirs_.end());
        if (!e.isDirectory && !firstFile) firstFile = e;
    }

    const std::map<std::string, std::string>& wanted_; // key -> path as given
    std::vector<std::string> keys_;                    // key of each directory being walked
    std::vector<std::int64_t> dirs_;                   // record position of each directory being walked
};

// The second walk: the selected entries and everything below them written under the target.
class Copier final : public ImageVisitor {
public:
    Copier(ImageWalk& walk, TargetDirectory target, const Resolver& resolved)
        : walk_(walk), target_(std::move(target)), resolved_(resolved), buffer_(kReadBlock) {}

    void onFile(const WalkEntry& e) override {
        TargetDirectory* into = destination(e);
        if (!into) return;
        std::unique_ptr<Stream> out = into->createFile(e.hostName, e.record.FileAttribute);
        walk_.forEachDataBlock(e, buffer_, [&](const unsigned char* data, std::size_t n) { writeBytes(*out, data, n); });
        out->commit();
    }
    bool enterDirectory(const WalkEntry& e) override {
        if (TargetDirectory* into = destination(e)) {
            inside_.emplace_back(into->enter(e.hostName));
            return true;
        }
        inside_.emplace_back(std::nullopt);
        return resolved_.onTheWay.count(e.recordPosition) > 0;
    }
    void leaveDirectory(const WalkEntry&) override { inside_.pop_back(); }

private:
    // Where an entry goes: into the copy of its directory when that is being
    // copied, into the target when it was named itself, nowhere otherwise.
    TargetDirectory* destination(const WalkEntry& e) {
        if (!inside_.empty() && inside_.back()) return &*inside_.back();
        if (resolved_.selected.count(e.recordPosition)) return &target_;
        return nullptr;
    }

    ImageWalk& walk_;
    TargetDirectory target_;
    const Resolver& resolved_;
    std::vector<std::optional<TargetDirectory>> inside_; // per directory being walked: its copy, if copied
    std::vector<unsigned char> buffer_;
};

void createDirectoryIfMissing(const std::string& dir) {
    std::error_code error;
    if (std::filesystem::is_directory(dir, error)) return;
    if (std::filesystem::exists(dir, error)) throw CliError("Not a directory: " + dir);
    std::filesystem::create_directories(dir, error);
    if (!std::filesystem::is_directory(dir, error)) throw CliError("Cannot create directory " + dir);
}

void runGet(const CliContext& context, const GetOptions& options) {
    requireImageFile(options.image);
    const bool toStdout = options.dir == "-";
    if (toStdout && options.paths.size() != 1) throw CliError("-C - writes exactly one file to standard output");

    std::map<std::string, std::string> wanted;
    for (const std::string& path : options.paths) {
        std::optional<std::string> key = lookupKey(path);
        if (!key) throw CliError("No such file or directory in " + options.image + ": " + path);
        wanted.emplace(*key, path);
    }

    WalkedImage image(options.image);
    Resolver resolver(wanted);
    image.walk().run(resolver);
    for (const auto& [key, path] : wanted) {
        if (key.empty()) throw CliError("The root of " + options.image + " is not a file or directory to get; use extract");
        if (!resolver.found.count(key)) throw CliError("No such file or directory in " + options.image + ": " + path);
    }

    ImageWalk& walk = image.newWalk();
    if (toStdout) {
        if (!resolver.firstFile) throw CliError("Not a file, cannot write it to standard output: " + options.paths[0]);
        std::vector<unsigned char> buffer(kReadBlock);
        walk.forEachDataBlock(*resolver.firstFile, buffer, [&](const unsigned char* data, std::size_t n) {
            context.out.write(reinterpret_cast<const char*>(data), std::streamsize(n));
        });
        return;
    }
    // What the run writes at the top of DIR, each named entry under its own
    // name: nothing there is replaced unless asked, and never the image itself.
    for (const auto& [name, isDirectory] : resolver.names) {
        const std::string path = fs::joinPath(options.dir, name);
        if (!isDirectory) refuseExistingOutput(path, options.force);
        else if (!options.force && fs::entryExists(path)) throw CliError(path + " exists; use --force to copy into it");
    }
    createDirectoryIfMissing(options.dir);
    TargetDirectory target(options.dir);
    target.keepOff(image.files());
    Copier copier(walk, std::move(target), resolver);
    walk.run(copier);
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
