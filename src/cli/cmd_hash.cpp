// The hash verb: a digest of every file of an image, one line per file in the
// form sha1sum and md5sum read, so an extracted tree can be checked with `sha1sum -c`.
#include "cli/checksum_line.hpp"
#include "cli/commands.hpp"
#include "cli/console_sink.hpp"
#include "cli/default_paths.hpp"
#include "cli/image_inputs.hpp"
#include "cli/option_values.hpp"
#include "extract/image_hash.hpp"
#include "host/file_stream.hpp"
#include "host/fs.hpp"
#include "image/open_image.hpp"

#include <algorithm>
#include <memory>

namespace diskorra::cli {

namespace {

struct HashOptions {
    std::vector<std::string> images;
    std::string algorithm = "sha1";
    bool recursive = false;
};

void runHash(const CliContext& context, const HashOptions& options) {
    std::optional<DigestAlgorithm> algorithm = digestAlgorithmNamed(options.algorithm);
    if (!algorithm) throw CliError("Unknown digest: " + options.algorithm);
    const std::vector<std::string> images = expandImageArguments(options.images, options.recursive);
    const bool batch = images.size() > 1 || namesFolder(options.images);
    forEachImage(context, images, [&](const std::string& image) {
        requireImageFile(image);
        WalkedImage opened(image, fileStreamOpener());
        // Several images, or a folder's: each file under the directory extract gives its image
        // by default, so that one list checks every extracted tree.
        std::string prefix = batch ? defaultExtractDir(image) + "/" : "";
        std::replace(prefix.begin(), prefix.end(), fs::separator(), '/'); // one separator, as in the image's paths
        ConsoleSink sink(context);
        const ImageDigests digests = hashImage(opened, *algorithm, sink);
        sink.finish();
        for (const FileDigest& file : digests.files) context.out << checksumLine(file.hex, prefix + file.path) << '\n';
        context.out.flush();
    }, {}, batch);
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
    takeOneOf(*verb->add_option("--algo", options->algorithm, "Digest (default: " + options->algorithm + ")"),
              std::vector<std::string>{"crc32", "md5", "sha1", "sha256"});
    verb->callback([&context, options] { runHash(context, *options); });
}

} // namespace diskorra::cli
