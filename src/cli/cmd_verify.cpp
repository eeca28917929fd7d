// The verify verb: checkImage on each image, its warnings on stderr, and what
// was read (or, for several images, how many were sound) on stdout.
#include "cli/commands.hpp"
#include "cli/console_sink.hpp"
#include "cli/image_inputs.hpp"
#include "extract/image_check.hpp"
#include "extract/manifest_check.hpp"
#include "host/file_stream.hpp"
#include "image/image_error.hpp"
#include "image/open_image.hpp"

#include <memory>
#include <optional>

namespace diskorra::cli {

namespace {

struct VerifyOptions {
    std::vector<std::string> images;
    bool recursive = false;
};

// Checks one image and prints its warnings and, unless quiet, what it read; prefix goes before each.
void verifyOne(const CliContext& context, const std::string& path, const std::string& prefix) {
    requireImageFile(path);
    auto image = std::make_unique<WalkedImage>(path, fileStreamOpener());
    ConsoleSink sink(context);
    const ImageCheck check = checkImage(*image, sink);
    sink.finish();
    image.reset(); // its files are held exclusively, and the manifest's check reads them again
    for (const std::string& line : check.warnings)
        context.err << "diskorra-cli: warning: " << prefix << printable(line) << '\n';
    context.err.flush();
    // A copy made for the console carries a manifest of its parts.
    const std::optional<ManifestCheck> manifest = requireManifestMatch(path);
    if (!context.quiet) {
        if (manifest)
            context.out << prefix << "Manifest: " << manifest->matched
                        << (manifest->matched == 1 ? " file matches" : " files match") << " its SHA-1" << '\n';
        context.out << prefix << "OK: " << check.files << " files, " << check.directories << " directories, "
                    << check.bytes << " bytes";
        if (check.unusableNames > 0) context.out << ", " << check.unusableNames << " names skipped by extraction";
        context.out << std::endl;
    }
}

void runVerify(const CliContext& context, const VerifyOptions& options) {
    const std::vector<std::string> images = expandImageArguments(options.images, options.recursive);
    const bool batch = namesFolder(options.images);
    if (images.size() == 1 && !batch) return verifyOne(context, images.front(), "");
    // Several, or a folder's: a line per image, then how many were sound, corrupt or could not be read.
    std::size_t corrupt = 0, unreadable = 0;
    auto total = [&] {
        if (context.quiet) return;
        context.out << images.size() - corrupt - unreadable << " OK, " << corrupt << " corrupt";
        if (unreadable > 0) context.out << ", " << unreadable << " unreadable";
        context.out << std::endl;
    };
    try {
        forEachImage(
            context, images, [&](const std::string& image) { verifyOne(context, image, printable(image) + ": "); },
            [&](const std::string&, const std::exception& e) {
                const auto* error = dynamic_cast<const ImageError*>(&e);
                ++(error && error->kind() == ErrorKind::Corrupt ? corrupt : unreadable);
            },
            batch);
    } catch (const FailuresReported&) {
        total();
        throw;
    }
    total();
}

} // namespace

void setupVerify(CLI::App& app, CliContext& context) {
    auto options = std::make_shared<VerifyOptions>();
    CLI::App* verb = app.add_subcommand("verify", "Read every table and every byte of every file of an image and "
                                                  "report the first corruption, or OK with what was read");
    verb->add_option("IMAGE", options->images, "Images to read, or directories of images")->required();
    addRecursiveFlag(*verb, options->recursive);
    verb->callback([&context, options] { runVerify(context, *options); });
}

} // namespace diskorra::cli
