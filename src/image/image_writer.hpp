// Writers of a plain image, front to back, into the kinds of file it can be
// stored as: plain (whole or split into parts), CCI or CSO (LZ4-compressed
// sectors, whole or split). The image comes in as a write-only Stream; the
// files go out through Streams the caller opens, one per part.
#pragma once

#include "image/sector_source.hpp"
#include "image/stream.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace diskorra {

// The largest part of a split plain image or CSO (a multiple of 2048 below
// 4 GiB, which FAT32 and the console's drive cannot hold), and where a split
// CCI starts a new slice.
inline constexpr std::int64_t kSplitPartSize = 0xFFBF6000;
inline constexpr std::int64_t kCciSliceStart = 0xFF000000;

inline constexpr int kMinLevel = 1, kMaxLevel = 12, kDefaultLevel = 9;

struct OutputFormat {
    ContainerKind kind = ContainerKind::Plain; // Plain, Cci or Cso
    bool split = false;
    int level = kDefaultLevel;                 // LZ4 HC level
    unsigned threads = 0;                      // compressing threads; 0 for one per core
    // Where a split output moves on to the next part (kSplitPartSize, or
    // kCciSliceStart for CCI) when 0; tests set small ones.
    std::int64_t splitAt = 0;
};

// Opens part number part (1, 2, ...) of the output for writing from its start.
using PartOpener = std::function<std::unique_ptr<Stream>(int part)>;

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
    // After finish: commits every part (streams opened to replace their
    // files take their places only now). Throws ImageError.
    void commit() override {
        for (auto& part : finished_) part->commit();
    }

    std::size_t read(void*, std::size_t) override { return 0; }
    std::uint8_t attributes() const override { return 0; }

protected:
    // A part that is complete; it stays open until commit or destruction.
    void keepPart(std::unique_ptr<Stream> part) { finished_.push_back(std::move(part)); }

private:
    std::vector<std::unique_ptr<Stream>> finished_;
};

// A writer of an image of imageSize bytes (a multiple of 2048) in format.
// description names the output in messages. Throws ImageError for a level
// outside 1 to 12.
std::unique_ptr<ImageWriter> makeImageWriter(const OutputFormat& format, std::int64_t imageSize,
                                             const std::string& description, PartOpener openPart);

// Parts a split plain image of imageSize bytes is written in (1 when it fits in one).
int plainPartCount(const OutputFormat& format, std::int64_t imageSize);

} // namespace diskorra
