// The verify verb: walks every table and reads every byte of every file
// through the checked walk, so any corruption ends it as it would end an
// extraction; data that overlaps a table or another file is only warned about.
#include "cli/commands.hpp"
#include "cli/image_inputs.hpp"
#include "cli/image_open.hpp"
#include "image/image_walk.hpp"

#include <algorithm>
#include <memory>

namespace diskorra::cli {

namespace {

constexpr std::size_t kReadBlock = 1 << 20;

struct Extent {
    std::int64_t start;
    std::int64_t end;
    std::string what; // "the table of ..." or "the data of file \"...\""
};

class Verifier final : public ImageVisitor {
public:
    explicit Verifier(ImageWalk& walk) : walk_(walk), buffer_(kReadBlock) {}

    void enterTable(const WalkTable& t) override {
        if (t.size > 0) extents_.push_back({t.start, t.start + t.size, "the table of " + describeDirectory(t.hostPath)});
    }
    // Names extraction cannot use ("..", a path) are not corruption, but what
    // extraction skips is what a check must show.
    void onEntry(const WalkEntry& e) override {
        if (e.usable) return;
        ++unusable_;
        warnings_.push_back("the entry \"" + e.hostPath + "\" at byte " + std::to_string(e.recordPosition) +
                            " has a name no file can take; extraction skips it");
    }
    void onFile(const WalkEntry& e) override {
        ++files_;
        bytes_ += e.record.FileSize;
        walk_.forEachDataBlock(e, buffer_, [](const unsigned char*, std::size_t) {});
        if (e.record.FileSize > 0)
            extents_.push_back({e.dataPosition, e.dataPosition + e.record.FileSize, "the data of file \"" + e.hostPath + "\""});
    }
    bool enterDirectory(const WalkEntry&) override {
        ++directories_;
        return true;
    }

    // One line per extent that starts inside an earlier one, naming the one it overlaps.
    std::vector<std::string> overlaps() {
        // Longest first among extents that start together, so a shorter one is named as overlapping it.
        std::sort(extents_.begin(), extents_.end(), [](const Extent& a, const Extent& b) {
            return a.start != b.start ? a.start < b.start : a.end > b.end;
        });
        std::vector<std::string> lines;
        const Extent* reaching = nullptr; // the extent seen so far that reaches furthest
        for (const Extent& e : extents_) {
            if (reaching && e.start < reaching->end)
                lines.push_back(e.what + " (bytes " + std::to_string(e.start) + " to " +
                                std::to_string(e.end) + ") overlaps " + reaching->what);
            if (!reaching || e.end > reaching->end) reaching = &e;
        }
        return lines;
    }

    std::uint64_t files_ = 0;
    std::uint64_t directories_ = 0;
    std::uint64_t bytes_ = 0;
    std::uint64_t unusable_ = 0;
    std::vector<std::string> warnings_;

private:
    ImageWalk& walk_;
    std::vector<unsigned char> buffer_;
    std::vector<Extent> extents_;
};

struct VerifyOptions {
    std::vector<std::string> images;
    bool recursive = false;
};

// Checks one image; its summary line, or "" when quiet. prefix goes before it.
void verifyOne(const CliContext& context, const std::string& path, const std::string& prefix) {
    requireImageFile(path);
    WalkedImage image(path);
    Verifier verifier(image.walk());
    image.walk().refuseDuplicateNames();
    image.walk().run(verifier);
    for (const std::string& line : verifier.overlaps()) verifier.warnings_.push_back(line);
    for (const std::string& line : verifier.warnings_)
        context.err << "diskorra-cli: warning: " << prefix << printable(line) << '\n';
    context.err.flush();
    if (!context.quiet) {
        context.out << prefix << "OK: " << verifier.files_ << " files, " << verifier.directories_ << " directories, "
                    << verifier.bytes_ << " bytes";
        if (verifier.unusable_ > 0) context.out << ", " << verifier.unusable_ << " names skipped by extraction";
        context.out << std::endl;
    }
}

void runVerify(const CliContext& context, const VerifyOptions& options) {
    const std::vector<std::string> images = expandImageArguments(options.images, options.recursive);
    if (images.size() == 1) return verifyOne(context, images.front(), "");
    // Several: a line per image, then how many were sound, corrupt or could not be read.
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
                ++(std::string(e.what()).starts_with("Corrupt image ") ? corrupt : unreadable);
            });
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
