/*
 * Serves byte reads of an image kept as records of varying length. readAt splits a request into
 * runs of whole sectors and pieces of single ones, and both go through decodeSectors, which
 * locates records with checkedRecord and passes those not stored as they are to the subclass's
 * decode. storedRun looks for bytes that need no decoding at all, and IndexPages looks up index
 * entries for the subclasses. Reads change the cached sector, the scratch buffer and the index
 * pages, so concurrent reads of one source need a lock.
 */
#include "image/block_source.hpp"

#include "image/container_format.hpp"

#include <lz4.h>

#include <algorithm>
#include <cstring>

namespace diskorra {
namespace {

// Records read in one go at most; a run of sectors is read in batches of this.
constexpr std::int64_t kBatchBytes = 256 * 1024;

} // namespace

// A count below n means that the image ended there; a position outside the image gives 0.
std::size_t BlockSource::readAt(std::int64_t position, void* buffer, std::size_t n) {
    if (position < 0 || position >= size()) return 0;
    n = std::size_t(std::min<std::int64_t>(std::int64_t(n), size() - position));
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        std::int64_t at = position + std::int64_t(done);
        std::int64_t sector = at / kSector;
        std::size_t within = std::size_t(at % kSector);
        // Whole sectors decode straight into the caller's buffer, past the cache. Reading 5000
        // bytes at 1000 takes 1048 bytes of sector 0 from the cache, decodes sector 1 directly,
        // then takes 1904 bytes of sector 2 from the cache.
        std::size_t whole = within == 0 ? (n - done) / std::size_t(kSector) : 0;
        if (whole > 0) {
            decodeSectors(sector, std::int64_t(whole), out + done);
            done += whole * std::size_t(kSector);
            continue;
        }
        if (sector != cachedSector_) {
            cachedSector_ = -1; // a decode that throws leaves nothing half-filled behind
            decodeSectors(sector, 1, cached_.data());
            cachedSector_ = sector;
        }
        std::size_t take = std::min(n - done, std::size_t(kSector) - within);
        std::memcpy(out + done, cached_.data() + within, take);
        done += take;
    }
    return done;
}

void BlockSource::decodeSectors(std::int64_t first, std::int64_t count, unsigned char* out) {
    std::int64_t sector = first;
    const std::int64_t end = first + count;
    while (sector < end) {
        // A batch: records that follow each other in one part, all stored as
        // they are or none, read with one call.
        std::vector<Record> batch{checkedRecord(sector)};
        while (sector + std::int64_t(batch.size()) < end) {
            Record next = checkedRecord(sector + std::int64_t(batch.size()));
            const Record& last = batch.back();
            // Stored and other records cannot share a batch, because stored ones are read directly
            // into out. The size limit lets through 128 stored sectors, 128 * 2048 being exactly
            // kBatchBytes.
            if (next.part != last.part || next.start != last.end || stored(next) != stored(last) ||
                next.end - batch.front().start > kBatchBytes)
                break;
            batch.push_back(next);
        }
        const Record& head = batch.front();
        std::int64_t bytes = batch.back().end - head.start;
        // Each record here is exactly kSector bytes, so bytes is also the room these sectors have
        // in out.
        if (stored(head)) {
            // Sectors stored as they are back to back are the output itself.
            parts_.readExact(head.part, head.start, out, std::size_t(bytes), "record " + std::to_string(head.number));
            out += bytes;
            sector += std::int64_t(batch.size());
            continue;
        }
        scratch_.resize(std::size_t(bytes));
        parts_.readExact(head.part, head.start, scratch_.data(), std::size_t(bytes),
                         "record " + std::to_string(head.number));
        for (const Record& r : batch) {
            decode(r, scratch_.data() + (r.start - head.start), out);
            out += kSector;
        }
        sector += std::int64_t(batch.size());
    }
}

StoredRun BlockSource::storedRun(std::int64_t position, std::int64_t n) {
    if (position < 0 || position >= size() || n <= 0 || position % kSector != 0) return {};
    const std::int64_t first = position / kSector;
    // Rounds up so that a partly wanted last sector is looked at too: position 2048 with n 3000
    // covers sectors 1 and 2, and the result is cut back to 3000 bytes.
    const std::int64_t end = std::min(sectors_, (position + n + kSector - 1) / kSector);
    const Record head = checkedRecord(first);
    if (!stored(head)) return {};
    std::int64_t sector = first + 1;
    for (std::int64_t at = head.end; sector < end; ++sector, at += kSector) {
        const Record next = checkedRecord(sector);
        if (!stored(next) || next.part != head.part || next.start != at) break;
    }
    // The stream pointer is borrowed; parts_ keeps ownership.
    return {parts_.part(head.part).stream.get(), head.start, std::min(n, (sector - first) * kSector)};
}

BlockSource::Record BlockSource::checkedRecord(std::int64_t sector) {
    const Record r = record(sector);
    // Runs before a length is used to size a buffer or a read. kMaxRecord comes to 2048 + 8 + 16 +
    // 8 = 2080 bytes.
    if (r.start < 0 || r.end <= r.start || r.end - r.start > kMaxRecord)
        corruptRecord(r, "runs from byte " + std::to_string(r.start) + " to " + std::to_string(r.end) +
                             ": the index has changed since the image was opened");
    return r;
}

std::uint32_t IndexPages::at(PartSet& parts, std::uint64_t k) {
    // Rounds k down to its page's first entry: 20000 gives 16384.
    const std::uint64_t first = k / kPageEntries * kPageEntries;
    for (Page& page : pages_)
        if (page.first == first) return page.entries[std::size_t(k - first)];
    Page& page = pages_[older_];
    // Misses replace the two pages in turn, and hits do not change the order. Looking up 16383 and
    // then 16384 therefore leaves both pages loaded.
    older_ = 1 - older_;
    // The last page may be short: with 20000 entries the second holds 3616. A k at or past count_
    // would break this subtraction or the indexing below.
    const std::uint64_t n = std::min(kPageEntries, count_ - first);
    std::vector<unsigned char> raw(std::size_t(4 * n));
    page.first = ~std::uint64_t(0); // a read that throws leaves no page half-filled
    parts.readExact(part_, offset_ + std::int64_t(4 * first), raw.data(), raw.size(), "the index");
    page.entries.resize(std::size_t(n));
    for (std::uint64_t j = 0; j < n; ++j) page.entries[std::size_t(j)] = loadLE32(raw.data() + 4 * j);
    page.first = first;
    return page.entries[std::size_t(k - first)];
}

void BlockSource::decodeLz4(const Record& r, const unsigned char* block, std::int64_t n, unsigned char* out) const {
    // A subclass may subtract padding read from the record itself, so n can be negative: a CCI
    // record of 8 bytes claiming 9 of padding gives -2.
    if (n <= 0) corruptRecord(r, "holds no compressed data");
    int got = LZ4_decompress_safe(reinterpret_cast<const char*>(block), reinterpret_cast<char*>(out), int(n), int(kSector));
    // LZ4 returns a negative number for a malformed block and a smaller count for a short one, so
    // this one test catches both.
    if (got != kSector) corruptRecord(r, "does not decode to 2048 bytes");
}

void BlockSource::corruptRecord(const Record& r, const std::string& what) const {
    parts_.corrupt(parts_.inPart(r.part) + "record " + std::to_string(r.number) + " " + what);
}

void BlockSource::refuseOversized(std::uint64_t imageSize) const {
    if (imageSize > format::kMaxContainerImageSize)
        parts_.corrupt("it says it holds an image of " + std::to_string(imageSize) + " bytes, more than the " +
                       std::to_string(format::kMaxContainerImageSize) + " bytes of the largest image read");
}

} // namespace diskorra
