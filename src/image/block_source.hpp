// What the compressed containers share: an image of whole 2048-byte sectors,
// each stored as one record found through an index. Reads decode only the
// sectors they touch, records that lie back to back in a part are read in one
// go, and the last sector decoded is kept for the codec's small reads.
#pragma once

#include "image/format.hpp"
#include "image/little_endian.hpp"
#include "image/part_set.hpp"
#include "image/sector_source.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace diskorra {

class BlockSource : public SectorSource {
public:
    std::int64_t size() const override { return sectors_ * kSector; }
    std::size_t readAt(std::int64_t position, void* buffer, std::size_t n) override;
    // Sectors stored as they are, back to back in one part, from a sector's start.
    StoredRun storedRun(std::int64_t position, std::int64_t n) override;
    const std::string& path() const override { return parts_.path(); }

protected:
    static constexpr std::int64_t kSector = format::kSectorSize;
    // The most bytes one stored sector may take: an LZ4 block that does not
    // shrink the sector, with its length and padding.
    static constexpr std::int64_t kMaxRecord = kSector + kSector / 255 + 16 + 8;

    struct Record {
        std::size_t part = 0;
        std::int64_t start = 0; // byte of the part
        std::int64_t end = 0;   // start + the bytes to read: at most kMaxRecord
        bool compressed = false;
        std::int64_t number = 0; // the record's index entry, for messages
    };

    explicit BlockSource(PartSet parts) : parts_(std::move(parts)) {}

    // Where the record of sector lies; only called for sectors below sectors_.
    virtual Record record(std::int64_t sector) = 0;
    // Turns the record's bytes (end - start of them) into the sector's 2048 bytes at out.
    virtual void decode(const Record& r, const unsigned char* bytes, unsigned char* out) const = 0;

    // LZ4 block of n bytes that must decode to exactly one sector.
    void decodeLz4(const Record& r, const unsigned char* block, std::int64_t n, unsigned char* out) const;
    [[noreturn]] void corruptRecord(const Record& r, const std::string& what) const;
    // Refuses a container said to hold more than format::kMaxContainerImageSize bytes.
    void refuseOversized(std::uint64_t imageSize) const;

    PartSet parts_;
    std::int64_t sectors_ = 0;

private:
    // record(sector), refused when it cannot be a record: an index read a page
    // at a time may have changed on the disk since it was checked.
    Record checkedRecord(std::int64_t sector);
    void decodeSectors(std::int64_t first, std::int64_t count, unsigned char* out);
    // A sector stored as it is, in exactly 2048 bytes.
    static bool stored(const Record& r) { return !r.compressed && r.end - r.start == kSector; }

    std::vector<unsigned char> scratch_;
    std::vector<unsigned char> cached_ = std::vector<unsigned char>(kSector);
    std::int64_t cachedSector_ = -1;
};

// An index of u32 entries in a part, read a page at a time as records are
// looked up, two pages kept (a record needs its entry and the next): memory
// stays flat whatever the size of the image.
class IndexPages {
public:
    IndexPages() = default;
    IndexPages(std::size_t part, std::int64_t offset, std::uint64_t count) : part_(part), offset_(offset), count_(count) {}

    std::uint64_t size() const { return count_; }
    // Entry k, below size().
    std::uint32_t at(PartSet& parts, std::uint64_t k);

private:
    static constexpr std::uint64_t kPageEntries = 16 * 1024; // 64 KiB
    struct Page {
        std::uint64_t first = ~std::uint64_t(0);
        std::vector<std::uint32_t> entries;
    };
    std::size_t part_ = 0;
    std::int64_t offset_ = 0;
    std::uint64_t count_ = 0;
    Page pages_[2];
    std::size_t older_ = 0; // the page a miss replaces
};

// Checks an index of count u32 entries at offset of part i (the caller has
// checked that it fits), a chunk at a time, calling check(k, entry) on each in
// order: nothing of it is kept, so memory does not grow with the image, and an
// index wrong from its start (zeros, say) is refused at its first chunk.
template <typename Check>
void checkIndex(PartSet& parts, std::size_t i, std::int64_t offset, std::uint64_t count, Check&& check);


template <typename Check>
void checkIndex(PartSet& parts, std::size_t i, std::int64_t offset, std::uint64_t count, Check&& check) {
    constexpr std::uint64_t kChunkEntries = 64 * 1024;
    std::vector<unsigned char> raw(4 * kChunkEntries);
    for (std::uint64_t k = 0; k < count;) {
        const std::uint64_t n = std::min(count - k, kChunkEntries);
        parts.readExact(i, offset + std::int64_t(4 * k), raw.data(), std::size_t(4 * n), "the index");
        for (std::uint64_t j = 0; j < n; ++j, ++k) check(std::size_t(k), loadLE32(raw.data() + 4 * j));
    }
}

} // namespace diskorra
