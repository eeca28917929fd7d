// Writers of a plain image, front to back, into the kinds of file it can be
// stored as: plain (whole or split into parts), CCI or CSO (LZ4-compressed
// sectors, whole or split). The image comes in as a write-only Stream; the
// files go out through Streams the caller opens, one per part.
#pragma once

#include "image/image_error.hpp"
#include "image/sector_source.hpp"
#include "image/stream.hpp"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace diskorra {

// The largest part of a split plain image, and the point a CSO part moves on
// after (a multiple of 2048 below 4 GiB, which FAT32 and the console's drive
// cannot hold); the most a split CCI slice holds, its index included (the
// split point Repackinator gives XboxToolkit, Repackinator.Core/Actions/Repacker.cs).
inline constexpr std::int64_t kSplitPartSize = 0xFFBF6000;
inline constexpr std::int64_t kCciSliceStart = 0xFF000000;
// No part of any output passes this: FTP clients built on XBMC cut files
// larger than it when they copy them to the console (Team-Resurgent/Repackinator,
// README.md, "will never produce a file larger than 4,290,735,312 bytes").
// A CSO part ends at most one sector and its padding past kSplitPartSize.
inline constexpr std::int64_t kMaxPartBytes = 4290735312;
static_assert(kSplitPartSize + 2048 <= kMaxPartBytes && kCciSliceStart <= kMaxPartBytes);

inline constexpr int kMinLevel = 1, kMaxLevel = 12, kDefaultLevel = 9;

struct OutputFormat {
    ContainerKind kind = ContainerKind::Plain; // Plain, Cci or Cso
    bool split = false;
    int level = kDefaultLevel;                 // LZ4 HC level
    unsigned threads = 0;                      // compressing threads; 0 for one per core
    // Where a split output moves on to the next part (kSplitPartSize, or
    // kCciSliceStart for CCI, which no slice passes) when 0; tests set small ones.
    std::int64_t splitAt = 0;
};

// Opens part number part (1, 2, ...) of the output for writing from its start.
using PartOpener = std::function<std::unique_ptr<Stream>(int part)>;

// Where the commit of a set is recorded, so that a run stopped part-way
// (killed, the power cut) leaves what the next run needs to make the set
// whole again (the host's set journal). Each step throws ImageError.
class CommitRecord {
public:
    virtual ~CommitRecord() = default;
    // Before the first part takes its place; parts in order, each complete.
    virtual void begin(const std::vector<const Stream*>& parts) = 0;
    // Every part has taken its place: what else the set gives up goes now.
    virtual void published() = 0;
    // A part could not take its place (or published() failed): before the
    // parts go back, and with what published() did undone.
    virtual void rollingBack() = 0;
    // The set is whole again, new (every old file dropped) or old.
    virtual void done() = 0;
};

// Takes the plain image front to back. A seek may only go forward; the bytes
// it passes are zero. Writes report the bytes taken and never throw: a part
// that cannot be written makes a write take nothing, with lastError() saying why.
class ImageWriter : public Stream {
public:
    // Writes what is still held and completes every part (index, header,
    // padding). Throws ImageError naming the part that failed.
    virtual void finish() = 0;
    // Parts opened so far.
    virtual int parts() const = 0;
    // After finish: commits every part as one set (streams opened to replace
    // their files take their places only now). When a part cannot take its
    // place, the parts already moved are moved back, so the old files are as
    // they were, and the ImageError says so. record, when given, records each
    // step (a record that cannot note the way back leaves the set to it).
    void commit() override { commit(nullptr); }
    void commit(CommitRecord* record);

    // After finish: the complete parts, in order, still under their
    // temporary names (a stream may read them from the start).
    std::vector<Stream*> finishedParts() const {
        std::vector<Stream*> parts;
        for (const auto& part : finished_) parts.push_back(part.second.get());
        return parts;
    }
    // After finish: a complete file that takes its place with the parts,
    // after them, as one more file of the set (a manifest of the parts).
    void keepAlongside(std::unique_ptr<Stream> file) { finished_.emplace_back(kAlongside, std::move(file)); }

    std::size_t read(void*, std::size_t) override { return 0; }
    std::uint8_t attributes() const override { return 0; }
    std::string lastError() const override {
        return failure_ ? errorText(*failure_) : "";
    }

    // Throws the failure that made a write take nothing, as it was raised
    // (naming the part and the host's reason), if there was one.
    void throwFailure() const {
        if (failure_) throw *failure_;
    }

protected:
    // Notes the first failure met inside a write, which then takes nothing.
    void noteFailure(const ImageError& failure) {
        if (!failure_) failure_ = failure;
    }
    bool failed() const { return failure_.has_value(); }

    // A part that is complete; it stays open until commit or destruction.
    // number is the part's (1, 2, ...): the parts take their places in that order.
    void keepPart(int number, std::unique_ptr<Stream> part) {
        auto at = finished_.begin();
        while (at != finished_.end() && at->first < number) ++at;
        finished_.emplace(at, number, std::move(part));
    }

private:
    static constexpr int kAlongside = std::numeric_limits<int>::max(); // after every part
    std::vector<std::pair<int, std::unique_ptr<Stream>>> finished_; // in part order
    std::optional<ImageError> failure_;
};

// A writer of an image of imageSize bytes (a multiple of 2048) in format.
// description names the output in messages. Throws ImageError for a level
// outside 1 to 12.
std::unique_ptr<ImageWriter> makeImageWriter(const OutputFormat& format, std::int64_t imageSize,
                                             const std::string& description, PartOpener openPart);

} // namespace diskorra
