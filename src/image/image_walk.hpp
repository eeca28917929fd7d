// Checked reading of an image's structure, shared by extraction and listing:
// finding the volume descriptor, walking the tree of entries of one directory
// table, and keeping directory tables from looping, overlapping or nesting
// without end. Every address read from the image is checked before use.
#pragma once

#include "image/format.hpp"
#include "image/stream.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace diskorra {

// One entry as read from a table; field names follow the trace labels.
struct tDIRENTRY {
    std::uint32_t LeftOffset = 0;
    std::uint32_t RightOffset = 0;
    std::uint32_t StartSector = 0;
    std::uint32_t FileSize = 0;
    std::uint8_t FileAttribute = 0;
    std::uint8_t FileNameLen = 0;
    std::string FileName; // bytes as stored (Windows-1252)
};

struct Volume {
    std::int64_t partitionOffset = 0; // where the game partition starts; 0 for a plain image
    std::string magic;                // the 20 bytes read
    std::uint32_t rootSector = 0;
    std::uint32_t rootSize = 0;
    std::uint64_t fileTime = 0;
    std::int64_t imageSize = 0;
};

// Looks for the volume descriptor at 0x10000, then 0x10000 into each game
// partition of a full-disc image; nullopt when none of them has the magic.
std::optional<Volume> findVolume(Stream& image);

// A name that can be joined to a path: not empty, "." or "..", and free of
// path separators, drive colons and NUL bytes.
bool usableName(std::string_view imageName);

// Bounds of the image and the one place that turns sectors into byte positions.
class ImageBounds {
public:
    ImageBounds(const Stream& image, std::int64_t partitionOffset)
        : path_(image.path()), size_(image.size()), partition_(partitionOffset) {}

    std::int64_t byteOf(std::uint32_t sector) const;
    const std::string& imagePath() const { return path_; }

    // ImageError "Corrupt image <path>: <what>".
    [[noreturn]] void corrupt(const std::string& what) const;
    // Each throws unless start .. start + size lies inside the image.
    void checkTable(std::int64_t start, std::uint32_t size, const std::string& dirPath) const;
    void checkFileData(std::int64_t start, std::uint32_t size, const std::string& filePath) const;

private:
    std::string path_;
    std::int64_t size_;
    std::int64_t partition_;
};

// Walks the entries of one directory table in tree order (left subtree, entry,
// right subtree). On the chain layout, where left offsets are 0 and right
// offsets name the next entry, that is simply table order. Entries whose links
// read 0xFFFF are fill, not entries.
class TableReader {
public:
    TableReader(Stream& image, const ImageBounds& bounds, std::int64_t start, std::uint32_t size);

    // Reads the next entry; false at the end of the table. Leaves the image
    // positioned just after the entry's padding. recordPosition gets the entry's byte.
    bool next(tDIRENTRY& entry, std::int64_t& recordPosition);

    // Whether the entry last returned was the first of its table.
    bool atFirst() const { return returned_ == 1; }
    std::uint64_t returned() const { return returned_; }

private:
    // Queues the entry at offset and its chain of left children; from is the
    // linking entry's offset (-1 for the table's own first entry).
    void descend(std::int64_t offset, std::int64_t from);
    void checkRecord(std::int64_t offset, std::int64_t length, const char* what, std::int64_t from) const;

    Stream& image_;
    const ImageBounds& bounds_;
    std::int64_t start_;
    std::uint32_t size_;
    std::vector<std::uint32_t> pending_;      // offsets whose left subtree is done or queued
    std::vector<bool> seen_;                  // by offset / 4: loop detection
    struct Link {
        std::uint32_t from; // offset of the linking entry
        std::uint16_t to;   // its right offset, in 4-byte units
    };
    std::optional<Link> rightOfLast_;
    std::uint64_t returned_ = 0;
};

// Keeps directory tables apart: a directory whose table lies in one that is
// being walked above it is a loop; two directories sharing table bytes would
// let a small image expand without end; and nesting is limited.
class TableRegistry {
public:
    static constexpr std::size_t kMaxDepth = format::kMaxDirectoryDepth;

    explicit TableRegistry(const ImageBounds& bounds) : bounds_(bounds) {}

    // Records a table of size > 0 about to be walked for dirPath ("" is the root).
    void enter(std::int64_t start, std::uint32_t size, const std::string& dirPath);
    // The walk of the table last entered ended; a table that held no entries is
    // forgotten, so empty tables shared by several directories stay legal.
    void leave(bool hadEntries);

private:
    struct Walked {
        std::int64_t end;
        std::string dirPath;
    };
    const ImageBounds& bounds_;
    std::map<std::int64_t, Walked> walked_; // start -> table, every table walked or being walked
    std::vector<std::int64_t> active_;      // starts of the tables being walked, outermost first
};

// A directory path for messages: "the root directory" or "directory \"a/b\"".
std::string describeDirectory(const std::string& dirPath);

} // namespace diskorra
