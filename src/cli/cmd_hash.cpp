// The hash verb: a digest of every file of an image, one line per file in the
// form sha1sum and md5sum read, so an extracted tree can be checked with `sha1sum -c`.
#include "cli/checksum_line.hpp"
#include "cli/commands.hpp"
#include "cli/default_paths.hpp"
#include "cli/image_inputs.hpp"
#include "cli/image_open.hpp"
#include "host/digest.hpp"
#include "image/image_walk.hpp"

#include <memory>

namespace diskorra::cli {

namespace {

constexpr std::size_t kReadBlock = 1 << 20;

struct HashOptions {
    std::vector<std::string> images;
    std::string algorithm = "sha1";
    bool recursive = false;
};

class Hasher final : public ImageVisitor {
public:
    // prefix goes before every path ("" or a directory with its separator).
    Hasher(ImageWalk& walk, DigestAlgorithm algorithm, std::ostream& out, std::string prefix)
        : walk_(walk), algorithm_(algorithm), out_(out), prefix_(std::move(prefix)), buffer_(kReadBlock) {}

    void onFile(const WalkEntry& e) override {
        std::unique_ptr<Digest> digest = makeDigest(algorithm_);
        walk_.forEachDataBlock(e, buffer_, [&](const unsigned char* data, std::size_t n) { digest->update(data, n); });
        out_ << checksumLine(digest->finishHex(), prefix_ + e.hostPath) << '\n';
    }

private:
    ImageWalk& walk_;
    DigestAlgorithm algorithm_;
    std::ostream& out_;
    std::string prefix_;
    std::vector<unsigned char> buffer_;
};

void runHash(const CliContext& context, const HashOptions& options) {
    std::optional<DigestAlgorithm> algorithm = digestAlgorithmNamed(options.algorithm);
    if (!algorithm) throw CliError("Unknown digest: " + options.algorithm);
    const std::vector<std::string> images = expandImageArguments(options.images, options.recursive);
    forEachImage(context, images, [&](const std::string& image) {
        requireImageFile(image);
        WalkedImage opened(image);
        // Several images: each file under the directory extract gives its image
        // by default, so that one list checks every extracted tree.
        const std::string prefix = images.size() > 1 ? defaultExtractDir(image) + "/" : "";
        Hasher hasher(opened.walk(), *algorithm, context.out, prefix);
        opened.walk().run(hasher);
        context.out.flush();
    });
}

} // namespace

void setupHash(CLI::App& app, CliContext& context) {
    auto options = std::make_shared<HashOptions>();
    CLI::App* verb = app.add_subcommand("hash", "Print a digest of every file of an image, as sha1sum and md5sum "
                                                "print them, to check an extracted tree with `sha1sum -c`");
    verb->add_option("IMAGE", options->images,
                     "Images to read, or directories of images; with several, each path starts with the "
                     "directory extract gives the image by default")
        ->required();
    addRecursiveFlag(*verb, options->recursive);
    verb->add_option("--algo", options->algorithm, "Digest: crc32, md5, sha1 or sha256")
        ->check(CLI::IsMember({"crc32", "md5", "sha1", "sha256"}))
        ->capture_default_str();
    verb->callback([&context, options] { runHash(context, *options); });
}

} // namespace diskorra::cli
