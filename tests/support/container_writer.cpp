/*
 * Builds CCI and CSO containers in memory and cuts images into parts. Both writers go sector by
 * sector through compressSector, store a sector raw when it returns "", and note where each record
 * starts in an index. Index entries hold the offset divided by 4, which leaves bit 31 free as a
 * mark, so each record must begin on a 4-byte boundary and is padded to end on one. A last entry
 * gives the end of the final record.
 */
#include "support/container_writer.hpp"

#include "image/sector_source.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <lz4.h>

#include <stdexcept>

namespace diskorra::test {

std::string readAll(SectorSource& source) {
    std::string bytes(std::size_t(source.size()), '\0');
    EXPECT_EQ(source.readAt(0, bytes.data(), bytes.size()), bytes.size());
    return bytes;
}

namespace {

constexpr std::size_t kSector = 2048;

// The sector's LZ4 block, or "" when compressing does not make it smaller.
std::string compressSector(const char* sector, std::size_t framing) {
    std::string block(std::size_t(LZ4_compressBound(int(kSector))), '\0');
    int n = LZ4_compress_default(sector, block.data(), int(kSector), int(block.size()));
    if (n <= 0) throw std::runtime_error("LZ4 compression failed");
    block.resize(std::size_t(n));
    // Counts the framing and up to 3 bytes of padding, so a compressed record always ends up below
    // 2048 bytes and cannot be mistaken for a raw one by its size. With framing 1 the largest
    // block kept is 2043 bytes.
    return block.size() + framing + 3 < kSector ? block : std::string();
}

std::size_t sectorsOf(const std::string& image) {
    if (image.size() % kSector != 0) throw std::runtime_error("container fixtures hold whole sectors");
    return image.size() / kSector;
}

} // namespace

std::vector<std::string> splitBytes(const std::string& image, std::size_t partSize) {
    std::vector<std::string> parts;
    // partSize must be above 0, or the loop would not advance.
    for (std::size_t at = 0; at < image.size(); at += partSize) parts.push_back(image.substr(at, partSize));
    return parts;
}

std::vector<std::string> writeParts(const std::string& dir, const std::string& name, const std::string& ext,
                                    const std::vector<std::string>& parts) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        paths.push_back(dir + "/" + name + "." + std::to_string(i + 1) + "." + ext);
        writeFile(paths.back(), parts[i]);
    }
    return paths;
}

std::string makeCci(const std::string& image, CciOptions options) {
    const std::size_t sectors = sectorsOf(image);
    // Room for the header, filled in last because the index's position is known only after the
    // records.
    std::string out(32, '\0');
    std::vector<unsigned long long> index;
    for (std::size_t s = 0; s < sectors; ++s) {
        const char* sector = image.data() + s * kSector;
        std::string block = compressSector(sector, 1);
        if (block.empty()) {
            index.push_back(out.size() >> 2);
            out.append(sector, kSector);
            continue;
        }
        // Padding count, the block, then that many zeros up to a 4-byte boundary.
        std::size_t padding = (4 - (1 + block.size()) % 4) % 4;
        // The first record is at byte 32, so its entry is 8, or 0x80000008 when marked. A 100-byte
        // block takes 1 + 100 bytes and 3 of padding, 104 in all.
        index.push_back((out.size() >> 2) | (options.markCompressed ? 0x80000000ull : 0));
        out += char(padding);
        out += block;
        out.append(padding, '\0');
    }
    index.push_back(out.size() >> 2);
    const std::size_t indexAt = out.size();
    for (unsigned long long entry : index) putLE(out, out.size(), entry, 4);
    out.replace(0, 4, "CCIM");
    putLE(out, 4, 32, 4);
    putLE(out, 8, image.size(), 8);
    putLE(out, 16, indexAt, 8);
    putLE(out, 24, kSector, 4);
    putLE(out, 28, 1, 1); // version
    putLE(out, 29, 2, 1); // index alignment
    return out;
}

std::vector<std::string> makeSplitCci(const std::string& image, std::size_t sectorsPerPart) {
    std::vector<std::string> parts;
    for (const std::string& slice : splitBytes(image, sectorsPerPart * kSector)) parts.push_back(makeCci(slice));
    return parts;
}

std::vector<std::string> makeSplitCso(const std::string& image, std::size_t partLimit) {
    const std::size_t sectors = sectorsOf(image);
    // The index size depends only on the sector count, so its room is set aside before any record:
    // 10 sectors give 24 + 4 * 11 = 68.
    const std::size_t indexEnd = 24 + 4 * (sectors + 1);
    std::vector<std::string> parts{std::string(indexEnd, '\0')};
    std::vector<unsigned long long> index;
    for (std::size_t s = 0; s < sectors; ++s) {
        const char* sector = image.data() + s * kSector;
        std::string block = compressSector(sector, 4);
        std::string record;
        if (block.empty()) {
            record.assign(sector, kSector);
        } else {
            putLE(record, 0, block.size(), 4);
            record += block;
            record.append((4 - record.size() % 4) % 4, '\0');
        }
        // A part without records yet takes the record even above the limit, so no part is left
        // without one; the first part counts as such while it ends at indexEnd.
        if (parts.back().size() + record.size() > partLimit && parts.back().size() > (parts.size() == 1 ? indexEnd : 0))
            parts.emplace_back();
        // Must follow the possible switch to a new part, as the offset is relative to the part
        // that gets the record.
        index.push_back((parts.back().size() >> 2) | (block.empty() ? 0 : 0x80000000ull));
        parts.back() += record;
    }
    index.push_back(parts.back().size() >> 2);
    std::string& first = parts.front();
    first.replace(0, 4, "CISO");
    putLE(first, 4, 24, 4);
    putLE(first, 8, image.size(), 8);
    putLE(first, 16, kSector, 4);
    putLE(first, 20, 2, 1); // version
    putLE(first, 21, 2, 1); // index alignment
    for (std::size_t k = 0; k < index.size(); ++k) putLE(first, 24 + 4 * k, index[k], 4);
    // Done after the index is complete, so the end entry does not include this padding. 0x410
    // bytes grow to 0x800.
    for (std::string& part : parts) part.append((0x400 - part.size() % 0x400) % 0x400, '\0');
    return parts;
}

// No size exceeds npos, so a second part is never started.
std::string makeCso(const std::string& image) { return makeSplitCso(image, std::string::npos).front(); }

} // namespace diskorra::test
