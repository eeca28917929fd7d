#include "image/image_walk.hpp"

#include "image/codec.hpp"
#include "image/format.hpp"
#include "image/image_error.hpp"

#include <algorithm>

namespace diskorra {
namespace {

namespace fmt = format;

std::string numberText(std::int64_t n) { return std::to_string(n); }

// Reads up to n bytes at position; returns what was there (shorter at the end of the file).
// A read that comes up short before the end of the file is a failing disk, not a short image.
std::string readAt(Stream& image, std::int64_t position, std::size_t n) {
    std::string bytes(n, '\0');
    if (!image.seek(position)) return {};
    bytes.resize(image.read(bytes.data(), n));
    if (bytes.size() < n && position + std::int64_t(bytes.size()) < image.size()) {
        std::string why = image.lastError();
        throw ImageError("Cannot read image " + image.path() + (why.empty() ? "" : ": " + why));
    }
    return bytes;
}

std::optional<Volume> volumeAt(Stream& image, std::int64_t partition) {
    std::int64_t vd = partition + fmt::kVolumeDescriptorOffset;
    if (readAt(image, vd, fmt::kMagicSize) != fmt::kMagic) return std::nullopt;
    Volume v;
    v.partitionOffset = partition;
    v.magic = std::string(fmt::kMagic);
    v.rootSector = readU32(image);
    v.rootSize = readU32(image);
    // Extraction does not need the creation time, so an image cut off before it still extracts.
    std::string time = readAt(image, vd + fmt::kVdFileTime, 8);
    for (std::size_t i = time.size(); i-- > 0;) v.fileTime = (v.fileTime << 8) | static_cast<unsigned char>(time[i]);
    if (time.size() < 8) v.fileTime = 0;
    v.imageSize = image.size();
    return v;
}

} // namespace

std::optional<Volume> findVolume(Stream& image) {
    if (auto v = volumeAt(image, 0)) return v;
    for (std::int64_t partition : fmt::kGamePartitionOffsets)
        if (auto v = volumeAt(image, partition)) return v;
    return std::nullopt;
}

bool usableName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string_view("\\/:\0", 4)) == std::string_view::npos;
}

std::string describeDirectory(const std::string& dirPath) {
    return dirPath.empty() ? "the root directory" : "directory \"" + dirPath + "\"";
}

// --- ImageBounds ---------------------------------------------------------

std::int64_t ImageBounds::byteOf(std::uint32_t sector) const { return partition_ + fmt::sectorOffset(sector); }

void ImageBounds::corrupt(const std::string& what) const { throw ImageError("Corrupt image " + path_ + ": " + what); }

void ImageBounds::checkTable(std::int64_t start, std::uint32_t size, const std::string& dirPath) const {
    if (start + std::int64_t(size) > size_)
        corrupt("the table of " + describeDirectory(dirPath) + " (" + numberText(size) + " bytes at byte " +
                numberText(start) + ") lies outside the image (" + numberText(size_) + " bytes)");
}

void ImageBounds::checkFileData(std::int64_t start, std::uint32_t size, const std::string& filePath) const {
    if (start + std::int64_t(size) > size_)
        corrupt("the data of file \"" + filePath + "\" (" + numberText(size) + " bytes at byte " + numberText(start) +
                ") runs past the end of the image (" + numberText(size_) + " bytes)");
}

// --- TableReader ---------------------------------------------------------

TableReader::TableReader(Stream& image, const ImageBounds& bounds, std::int64_t start, std::uint32_t size)
    : image_(image), bounds_(bounds), start_(start), size_(size) {
    // Links are u16 counts of 4 bytes, so no entry beyond kMaxLinkReach can be named.
    seen_.resize(std::size_t(std::min<std::int64_t>(size, fmt::kMaxLinkReach) / 4 + 1), false);
    if (size > 0) descend(0, -1);
}

void TableReader::checkRecord(std::int64_t offset, std::int64_t length, const char* what, std::int64_t from) const {
    if (offset + length <= std::int64_t(size_)) return;
    std::string table = "its directory table (" + numberText(size_) + " bytes at byte " + numberText(start_) + ")";
    if (from >= 0 && offset >= std::int64_t(size_))
        bounds_.corrupt("the entry at byte " + numberText(start_ + from) + " links to byte " + numberText(start_ + offset) +
                        ", outside " + table);
    bounds_.corrupt(std::string("the ") + what + " at byte " + numberText(start_ + offset) + " runs past the end of " + table);
}

void TableReader::descend(std::int64_t offset, std::int64_t from) {
    while (true) {
        checkRecord(offset, fmt::kEntryName, "entry", from);
        if (seen_[std::size_t(offset / 4)])
            bounds_.corrupt("the entries of the directory table at byte " + numberText(start_) +
                            " link in a loop (the entry at byte " + numberText(start_ + offset) + " is reached twice)");
        seen_[std::size_t(offset / 4)] = true;
        image_.seek(start_ + offset);
        std::uint16_t left = readU16(image_);
        std::uint16_t right = readU16(image_);
        if (left == fmt::kNoLink && right == fmt::kNoLink) return; // fill, not an entry
        pending_.push_back(std::uint32_t(offset));
        if (left == 0) return;
        from = offset;
        offset = std::int64_t(left) * 4;
    }
}

bool TableReader::next(tDIRENTRY& e, std::int64_t& recordPosition) {
    // The right subtree of the entry returned last is queued only now, so that
    // reading its left chain cannot move the image while that entry is handled.
    if (rightOfLast_) {
        Link link = *rightOfLast_;
        rightOfLast_.reset();
        if (link.to != 0) descend(std::int64_t(link.to) * 4, link.from);
    }
    if (pending_.empty()) return false;
    std::int64_t offset = pending_.back();
    pending_.pop_back();

    recordPosition = start_ + offset;
    image_.seek(recordPosition);
    e.LeftOffset = readU16(image_);
    e.RightOffset = readU16(image_);
    e.StartSector = readU32(image_);
    e.FileSize = readU32(image_);
    e.FileAttribute = readU8(image_);
    e.FileNameLen = readU8(image_);
    checkRecord(offset, fmt::kEntryName + e.FileNameLen, "name of the entry", -1);
    e.FileName = readChars(image_, e.FileNameLen);
    skipAlign4(image_);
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
    walked_.emplace(start, Walked{end, dirPath});
    active_.push_back(start);
}

void TableRegistry::leave(bool hadEntries) {
    if (active_.empty()) return;
    if (!hadEntries) walked_.erase(active_.back());
    active_.pop_back();
}

} // namespace diskorra
