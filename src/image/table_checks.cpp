/*
 * Turns sectors into byte positions, reads one directory table as a binary tree, and refuses
 * tables that leave the image, loop or overlap; faults found here end in ImageBounds::corrupt,
 * which throws. TableReader keeps an explicit stack: descend pushes an entry and its chain of left
 * children, and next pops one, reads its name and remembers its right link for the following call.
 * TableRegistry brackets the walk of a table: enter before it, leave after it, innermost table
 * first.
 */
#include "image/table_checks.hpp"

#include "image/codec.hpp"
#include "image/records.hpp"
#include "image/image_error.hpp"

#include <algorithm>

namespace diskorra {
namespace {

namespace fmt = format;

std::string numberText(std::int64_t n) { return std::to_string(n); }

} // namespace

std::string describeDirectory(const std::string& dirPath) {
    return dirPath.empty() ? "the root directory" : "directory \"" + dirPath + "\"";
}

// --- ImageBounds ---------------------------------------------------------

std::int64_t ImageBounds::byteOf(std::uint32_t sector) const { return partition_ + fmt::sectorOffset(sector); }

void ImageBounds::corrupt(const std::string& what) const { throw ImageError(ErrorKind::Corrupt, "Corrupt image " + path_ + ": " + what); }

// The sum is done in 64 bits, so a size near 4 GiB cannot wrap to a small end. A table ending
// exactly at size_ passes.
void ImageBounds::checkTable(std::int64_t start, std::uint32_t size, const std::string& dirPath) const {
    if (start + std::int64_t(size) > size_)
        corrupt("the table of " + describeDirectory(dirPath) + " (" + numberText(size) + " bytes at byte " +
                numberText(start) + ") lies outside the image (" + numberText(size_) + " bytes)");
}

// A size of 0 is not exempt: an empty file whose start lies beyond the end of the image throws as
// well.
void ImageBounds::checkFileData(std::int64_t start, std::uint32_t size, const std::string& filePath) const {
    if (start + std::int64_t(size) > size_)
        corrupt("the data of file \"" + filePath + "\" (" + numberText(size) + " bytes at byte " + numberText(start) +
                ") runs past the end of the image (" + numberText(size_) + " bytes)");
}

// --- TableReader ---------------------------------------------------------

TableReader::TableReader(Stream& image, const ImageBounds& bounds, std::int64_t start, std::uint32_t size,
                         std::string dirPath)
    : image_(image), bounds_(bounds), start_(start), size_(size), dirPath_(std::move(dirPath)) {
    // Links are u16 counts of 4 bytes, so no entry beyond kMaxLinkReach can be named.
    seen_.resize(std::size_t(std::min<std::int64_t>(size, fmt::kMaxLinkReach) / 4 + 1), false);
    if (size > 0) descend(0, -1);
}

void TableReader::checkRecord(std::int64_t offset, std::int64_t length, const char* what, std::int64_t from) const {
    if (offset + length <= std::int64_t(size_)) return;
    std::string table = "its directory table (" + numberText(size_) + " bytes at byte " + numberText(start_) + ")";
    // A link whose target starts outside the table is blamed on the linking entry; a record that
    // starts inside but is cut off is reported at its own position.
    if (from >= 0 && offset >= std::int64_t(size_))
        bounds_.corrupt("the entry at byte " + numberText(start_ + from) + " links to byte " + numberText(start_ + offset) +
                        ", outside " + table);
    bounds_.corrupt(std::string("the ") + what + " at byte " + numberText(start_ + offset) + " runs past the end of " + table);
}

void TableReader::descend(std::int64_t offset, std::int64_t from) {
    while (true) {
        // Must come before seen_ is indexed, since a link can name an offset beyond the table.
        // Only the part before the name is covered here; next checks the name once its length is
        // known.
        checkRecord(offset, fmt::kEntryName, "entry", from);
        // A second arrival at an entry throws, whether by a circle or by two links to it, so the
        // loop cannot run forever.
        if (seen_[std::size_t(offset / 4)])
            bounds_.corrupt("the entries of the directory table at byte " + numberText(start_) +
                            " link in a loop (the entry at byte " + numberText(start_ + offset) + " is reached twice)");
        seen_[std::size_t(offset / 4)] = true;
        const tDIRENTRY links = readHeader(offset);
        const std::uint32_t left = links.LeftOffset;
        if (left == fmt::kNoLink && links.RightOffset == fmt::kNoLink) return; // fill, not an entry
        pending_.push_back(std::uint32_t(offset));
        // Offset 0 is the table's first entry, so a link of 0 can stand for no child. Other links
        // count in units of 4 bytes: a left link of 5 leads to offset 20.
        if (left == 0) return;
        from = offset;
        offset = std::int64_t(left) * 4;
    }
}

tDIRENTRY TableReader::readHeader(std::int64_t offset) {
    unsigned char header[kEntryHeaderSize];
    image_.seek(start_ + offset);
    readBytes(image_, header, sizeof header);
    return decodeEntryHeader(header);
}

bool TableReader::next(tDIRENTRY& e, std::int64_t& recordPosition, std::int64_t& endPosition) {
    // The right subtree of the entry returned last is queued only now, so that
    // a fault in it ends the walk after that entry was handled, as it would a
    // reader going through the table in order.
    if (rightOfLast_) {
        Link link = *rightOfLast_;
        rightOfLast_.reset();
        if (link.to != 0) descend(std::int64_t(link.to) * 4, link.from);
    }
    if (pending_.empty()) return false;
    // The deepest left child lies on top. If the first entry links left to a childless entry at 20
    // and right to one at 40, the stack holds 0, 20: 20 comes out first, then 0, and 40 is queued
    // on the call after that.
    std::int64_t offset = pending_.back();
    pending_.pop_back();

    recordPosition = start_ + offset;
    e = readHeader(offset);
    if (e.FileNameLen == 0)
        bounds_.corrupt("the entry at byte " + numberText(recordPosition) + " in the table of " +
                        describeDirectory(dirPath_) + " (" + numberText(size_) + " bytes at byte " + numberText(start_) +
                        ") has no name");
    checkRecord(offset, fmt::kEntryName + e.FileNameLen, "name of the entry", -1);
    e.FileName.resize(e.FileNameLen);
    if (e.FileNameLen > 0) {
        image_.seek(recordPosition + fmt::kEntryName);
        readBytes(image_, e.FileName.data(), e.FileNameLen);
    }
    endPosition = recordPosition + entryRecordSize(e.FileNameLen);
    rightOfLast_ = Link{std::uint32_t(offset), std::uint16_t(e.RightOffset)};
    ++returned_;
    return true;
}

// --- TableRegistry -------------------------------------------------------

void TableRegistry::enter(std::int64_t start, std::uint32_t size, const std::string& dirPath) {
    // The tables being walked are the root's and one per directory above this one.
    if (active_.size() > kMaxDepth)
        bounds_.corrupt(describeDirectory(dirPath) + " lies more than " + numberText(kMaxDepth) + " directories deep");
    bounds_.checkTable(start, size, dirPath);
    std::int64_t end = start + std::int64_t(size);
    // The tables in walked_ do not overlap and are sorted by start, so only the neighbour on
    // either side needs a look. Beside a table from 2048 to 4096, a new one at 4096 passes, as
    // ends are exclusive, while one at 3000 clashes.
    auto after = walked_.upper_bound(start);
    auto clash = walked_.end();
    if (after != walked_.end() && after->first < end) clash = after;
    if (after != walked_.begin() && std::prev(after)->second.end > start) clash = std::prev(after);
    if (clash != walked_.end()) {
        bool above = std::find(active_.begin(), active_.end(), clash->first) != active_.end();
        if (above)
            bounds_.corrupt(describeDirectory(dirPath) + " leads back into the table of " +
                            describeDirectory(clash->second.dirPath) + ", which contains it (a directory loop)");
        bounds_.corrupt("the table of " + describeDirectory(dirPath) + " at byte " + numberText(start) +
                        " overlaps the table of " + describeDirectory(clash->second.dirPath));
    }
    // Reached only when no check threw, so a failed enter must not be paired with leave, which
    // would close the parent's table instead.
    walked_.emplace(start, Walked{end, dirPath});
    active_.push_back(start);
}

void TableRegistry::leave(bool hadEntries) {
    if (active_.empty()) return;
    if (!hadEntries) walked_.erase(active_.back());
    active_.pop_back();
}

} // namespace diskorra
