// CCI containers, one or several parts each with its own header and index.
// The index is checked whole when the container is opened, so a read finds
// every record inside its file and in order, and read a page at a time afterwards.
#include "image/block_source.hpp"
#include "image/container_format.hpp"
#include "image/container_sources.hpp"

#include <algorithm>
#include <cstring>

namespace diskorra {
namespace {

using namespace format;

class CciSource final : public BlockSource {
public:
    explicit CciSource(PartSet parts) : BlockSource(std::move(parts)) {
        for (std::size_t i = 0; i < parts_.count(); ++i) {
            firstSector_.push_back(sectors_);
            index_.push_back(readPart(i));
            sectors_ += std::int64_t(index_.back().size()) - 1;
        }
    }

    ContainerInfo container() const override { return {ContainerKind::Cci, int(parts_.count()), parts_.storedSize()}; }

protected:
    Record record(std::int64_t sector) override {
        std::size_t part = std::size_t(std::upper_bound(firstSector_.begin(), firstSector_.end(), sector) - firstSector_.begin()) - 1;
        std::size_t k = std::size_t(sector - firstSector_[part]);
        IndexPages& index = index_[part];
        const std::uint32_t entry = index.at(parts_, k);
        Record r;
        r.part = part;
        r.number = std::int64_t(k);
        r.start = offsetOf(entry);
        r.end = offsetOf(index.at(parts_, k + 1));
        r.compressed = (entry & kIndexCompressed) != 0 || r.end - r.start != kSector;
        return r;
    }

    void decode(const Record& r, const unsigned char* bytes, unsigned char* out) const override {
        if (!r.compressed) {
            std::memcpy(out, bytes, std::size_t(kSector));
            return;
        }
        // One byte of padding length, the LZ4 block, then that many padding bytes.
        std::int64_t padding = bytes[0];
        decodeLz4(r, bytes + 1, r.end - r.start - 1 - padding, out);
    }

private:
    static std::int64_t offsetOf(std::uint32_t entry) { return std::int64_t(entry & kIndexOffsetMask) << 2; }

    IndexPages readPart(std::size_t i) {
        const std::string in = parts_.inPart(i);
        const std::int64_t fileSize = parts_.part(i).size;
        unsigned char h[kCciHeaderSize];
        parts_.readExact(i, 0, h, sizeof h, "the CCI header");
        if (std::memcmp(h, kCciMagic, 4) != 0) parts_.corrupt(in + "no CCI header");
        auto field = [&](const char* name, std::uint64_t value, std::uint64_t expected) {
            if (value != expected)
                parts_.corrupt(in + "CCI " + name + " is " + std::to_string(value) + ", not " + std::to_string(expected));
        };
        const CciHeader header = decodeCciHeader(h);
        field("header size", header.headerSize, kCciHeaderSize);
        field("block size", header.blockSize, kContainerBlockSize);
        field("version", header.version, kCciVersionNumber);
        field("index alignment", header.indexAlignment, kContainerIndexAlignment);
        const std::uint64_t decoded = header.decodedSize;
        const std::uint64_t indexAt = header.indexOffset;
        if (decoded % kSector != 0)
            parts_.corrupt(in + "decoded size " + std::to_string(decoded) + " is not a multiple of 2048");
        // The index runs from its offset to the end of the file: one entry per
        // record and one for the records' end. It must hold at least what the
        // header says before anything is allocated for it.
        const std::uint64_t said = decoded / kSector + 1;
        if (indexAt < kCciHeaderSize || indexAt > std::uint64_t(fileSize) ||
            said > (std::uint64_t(fileSize) - indexAt) / 4)
            parts_.corrupt(in + "the index of " + std::to_string(said) + " entries at byte " +
                           std::to_string(indexAt) + " does not fit in the file's " + std::to_string(fileSize) +
                           " bytes");
        // The records are counted by the index, not the header: one writer gives
        // the header a sector short when the image is a multiple of 128 KiB,
        // while its index holds every record.
        const std::uint64_t entries = (std::uint64_t(fileSize) - indexAt) / 4;
        if ((std::uint64_t(fileSize) - indexAt) % 4 != 0 || (entries != said && entries != said + 1))
            parts_.corrupt(in + "the header says the part decodes to " + std::to_string(decoded) +
                           " bytes, but its index at byte " + std::to_string(indexAt) + " holds " +
                           std::to_string(entries - 1) + " sectors (" + std::to_string((entries - 1) * kSector) +
                           " bytes) up to the file's end");
        const std::uint64_t indexed = (entries - 1) * kSector;
        refuseOversized(std::uint64_t(sectors_) * kSector + indexed);
        std::int64_t previous = kCciHeaderSize;
        checkIndex(parts_, i, std::int64_t(indexAt), entries, [&](std::size_t k, std::uint32_t entry) {
            const std::int64_t at = offsetOf(entry);
            auto entryName = [k] { return "index entry " + std::to_string(k); };
            if (at > fileSize) parts_.corrupt(in + entryName() + " points outside the file");
            if (at < previous)
                parts_.corrupt(in + entryName() + (k == 0 ? " points into the header" : " goes backwards"));
            if (k > 0 && at == previous) parts_.corrupt(in + "record " + std::to_string(k - 1) + " is empty");
            if (k > 0 && at - previous > kMaxRecord)
                parts_.corrupt(in + "record " + std::to_string(k - 1) + " is " + std::to_string(at - previous) +
                               " bytes, more than a stored sector takes");
            previous = at;
        });
        return IndexPages(i, std::int64_t(indexAt), entries);
    }

    std::vector<IndexPages> index_;                 // per part: its records' starts, then their end
    std::vector<std::int64_t> firstSector_;         // per part: its first sector in the image
};

} // namespace

std::unique_ptr<SectorSource> makeCciSource(PartSet parts) { return std::make_unique<CciSource>(std::move(parts)); }

} // namespace diskorra
