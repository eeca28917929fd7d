// CSO containers (LZ4, version 2). The header and the whole index are in the
// first part; records run on through the following parts, whose offsets
// start again from 0, so a decrease in the index marks the next part. The
// index is checked whole when the container is opened and read a page at a
// time afterwards.
#include "image/block_source.hpp"
#include "image/container_format.hpp"
#include "image/container_sources.hpp"
#include "image/image_error.hpp"

#include <algorithm>
#include <cstring>

namespace diskorra {
namespace {

using namespace format;

class CsoSource final : public BlockSource {
public:
    explicit CsoSource(PartSet parts) : BlockSource(std::move(parts)) {
        const std::int64_t firstSize = parts_.part(0).size;
        unsigned char h[kCsoHeaderSize];
        parts_.readExact(0, 0, h, sizeof h, "the CSO header");
        const CsoHeader header = decodeCsoHeader(h);
        if (header.version == kCisoDeflateVersion)
            throw ImageError(ErrorKind::Unsupported, "Unsupported image " + parts_.path() +
                             ": CISO version 1 (deflate) cannot be read; only LZ4 CSO of version 2 can");
        auto field = [&](const char* name, std::uint64_t value, std::uint64_t expected) {
            if (value != expected)
                parts_.corrupt(std::string("CSO ") + name + " is " + std::to_string(value) + ", not " +
                               std::to_string(expected));
        };
        field("version", header.version, kCsoVersionNumber);
        field("header size", header.headerSize, kCsoHeaderSize);
        field("block size", header.blockSize, kContainerBlockSize);
        field("index alignment", header.indexAlignment, kContainerIndexAlignment);
        const std::uint64_t total = header.totalSize;
        if (total % kSector != 0) parts_.corrupt("total size " + std::to_string(total) + " is not a multiple of 2048");
        // The index must fit in the first part before anything is allocated for it.
        const std::uint64_t entries = total / kSector + 1;
        if (entries > (std::uint64_t(firstSize) - kCsoHeaderSize) / 4)
            parts_.corrupt(inFirst() + "the index of " + std::to_string(entries) + " entries does not fit in the file's " +
                           std::to_string(firstSize) + " bytes");
        refuseOversized(total);
        firstSector_.push_back(0);
        const std::int64_t indexEnd = kCsoHeaderSize + std::int64_t(entries) * 4;
        std::uint32_t last = 0;
        checkIndex(parts_, 0, kCsoHeaderSize, entries, [&](std::size_t k, std::uint32_t entry) {
            if (k + 1 < entries) checkEntry(k, offsetOf(entry), indexEnd);
            last = entry;
        });
        index_ = IndexPages(0, kCsoHeaderSize, entries);
        sectors_ = std::int64_t(entries) - 1;
        checkEnd(last);
    }

    ContainerInfo container() const override { return {ContainerKind::Cso, int(parts_.count()), parts_.storedSize()}; }

protected:
    Record record(std::int64_t sector) override {
        std::size_t part = std::size_t(std::upper_bound(firstSector_.begin(), firstSector_.end(), sector) - firstSector_.begin()) - 1;
        std::size_t k = std::size_t(sector);
        Record r;
        r.part = part;
        r.number = sector;
        const std::uint32_t entry = index_.at(parts_, k);
        r.start = offsetOf(entry);
        r.compressed = (entry & kIndexCompressed) != 0;
        r.end = std::min(boundOf(k, part), r.start + (r.compressed ? kMaxRecord : kSector));
        return r;
    }

    void decode(const Record& r, const unsigned char* bytes, unsigned char* out) const override {
        const std::int64_t room = r.end - r.start;
        if (!r.compressed) {
            if (room < kSector) corruptRecord(r, "is shorter than a sector");
            std::memcpy(out, bytes, std::size_t(kSector));
            return;
        }
        // The LZ4 block's length, then the block.
        if (room < 4) corruptRecord(r, "is too short for its length");
        const std::int64_t length = loadLE32(bytes);
        if (length > room - 4) corruptRecord(r, "has a length of " + std::to_string(length) + " bytes that runs past it");
        decodeLz4(r, bytes + 4, length, out);
    }

private:
    static std::int64_t offsetOf(std::uint32_t entry) { return std::int64_t(entry & kIndexOffsetMask) << 2; }

    std::string inFirst() const { return parts_.inPart(0); }

    // Where the record of entry k in part can end at most: the next record when
    // it is in the same part, else the end of the part. The end entry does not
    // bound the last record: writers store it as the end's byte >> 2, rounded
    // down, so the record's own length field and the file bound it.
    std::int64_t boundOf(std::size_t k, std::size_t part) {
        const bool lastOfPart = k + 2 == index_.size() || partOf(k + 1) != part;
        return lastOfPart ? parts_.part(part).size : offsetOf(index_.at(parts_, k + 1));
    }

    std::size_t partOf(std::size_t k) const {
        return std::size_t(std::upper_bound(firstSector_.begin(), firstSector_.end(), std::int64_t(k)) - firstSector_.begin()) - 1;
    }

    // Index entry k of a record, read in order: a decrease starts the next part;
    // every record lies inside its part, after the header and index in the first.
    void checkEntry(std::size_t k, std::int64_t at, std::int64_t indexEnd) {
        auto entry = [k] { return "index entry " + std::to_string(k); };
        if (at < previous_) {
            if (!parts_.numbered()) parts_.corrupt(entry() + " goes backwards");
            if (firstSector_.size() == parts_.count())
                parts_.corrupt(entry() + " moves on to a part after " + parts_.part(parts_.count() - 1).path +
                               ", which is missing");
            firstSector_.push_back(std::int64_t(k));
        } else if (at == previous_) {
            parts_.corrupt("record " + std::to_string(k - 1) + " is empty");
        }
        const std::size_t part = firstSector_.size() - 1;
        if (part == 0 && at < indexEnd) parts_.corrupt(entry() + " points into the header or the index");
        if (at >= parts_.part(part).size) parts_.corrupt(parts_.inPart(part) + entry() + " points outside the file");
        previous_ = at;
    }

    // The end entry, and that every part holds records.
    void checkEnd(std::uint32_t last) {
        const std::int64_t end = offsetOf(last);
        const std::size_t lastPart = firstSector_.size() - 1;
        if (end >= previous_ && end > parts_.part(lastPart).size)
            parts_.corrupt(parts_.inPart(lastPart) + "index entry " + std::to_string(index_.size() - 1) +
                           " points outside the file");
        const std::size_t used = firstSector_.size();
        if (used < parts_.count())
            parts_.corrupt("part " + parts_.part(used).path + " holds no record of the index");
    }

    IndexPages index_;                      // the records' starts, then the end of the records
    std::vector<std::int64_t> firstSector_; // per part: the first sector whose record it holds
    std::int64_t previous_ = -1;            // while the index is read: the record before
};

} // namespace

std::unique_ptr<SectorSource> makeCsoSource(PartSet parts) { return std::make_unique<CsoSource>(std::move(parts)); }

} // namespace diskorra
