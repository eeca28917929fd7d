// Checking an image: every table walked and every byte of every file read
// through the checked walk, so any corruption ends it as it would end an
// extraction; what is odd but readable (data that overlaps a table or another
// file, names extraction skips) comes back as warnings.
#include "extract/image_check.hpp"

#include "extract/part_rules.hpp"
#include "extract/read_block.hpp"
#include "image/console_targets.hpp"

#include <algorithm>

namespace diskorra {
namespace {

struct Extent {
    std::int64_t start;
    std::int64_t end;
    std::string what; // "the table of ..." or "the data of file \"...\""
};

class Verifier final : public ImageVisitor {
public:
    Verifier(ImageWalk& walk, ReportSink& sink) : walk_(walk), sink_(sink), buffer_(kReadBlock) {}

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
        checkCancelled(sink_);
        walk_.forEachDataBlock(e, buffer_, [this](const unsigned char*, std::size_t) { checkCancelled(sink_); });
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
    ReportSink& sink_;
    std::vector<unsigned char> buffer_;
    std::vector<Extent> extents_;
};

} // namespace

ImageCheck checkImage(WalkedImage& image, ReportSink& sink) {
    ImageWalk& walk = image.newWalk();
    Verifier verifier(walk, sink);
    walk.refuseDuplicateNames();
    walk.run(verifier);
    ImageCheck check;
    check.files = verifier.files_;
    check.directories = verifier.directories_;
    check.bytes = verifier.bytes_;
    check.unusableNames = verifier.unusable_;
    check.warnings = std::move(verifier.warnings_);
    for (std::string& line : verifier.overlaps()) check.warnings.push_back(std::move(line));
    // The data is sound, but a set no loader can take is worth saying.
    if (const int parts = image.opened().container().parts; parts > 1)
        for (const std::string& problem : setRuleProblems(partPathsOf(image.opened().path, parts), kMaxLoaderParts))
            check.warnings.push_back("no loader can take this set: " + problem);
    return check;
}

} // namespace diskorra
