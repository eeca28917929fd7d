// The checks under the image walk: bounds of the image, the reading of one
// directory table in tree order, and the registry that keeps tables from
// looping, overlapping or nesting without end. Only the walk uses these;
// everything else reads an image through ImageWalk.
#pragma once

#include "image/format.hpp"
#include "image/records.hpp"
#include "image/stream.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace diskorra {

// Bounds of the image and the one place that turns sectors into byte positions.
class ImageBounds {
public:
    ImageBounds(const Stream& image, std::int64_t partitionOffset)
        : path_(image.path()), size_(image.size()), partition_(partitionOffset) {}

    std::int64_t byteOf(std::uint32_t sector) const;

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

// Reads the entries of one directory table in tree order (left subtree, entry,
// right subtree). On the chain layout, where left offsets are 0 and right
// offsets name the next entry, that is simply table order. Entries whose links
// read 0xFFFF are fill, not entries. Every read seeks first, so the image may
// be read elsewhere between two calls of next. An entry without a name is
// damage (a sector read back as zeros reads as one), never an entry.
class TableReader {
public:
    TableReader(Stream& image, const ImageBounds& bounds, std::int64_t start, std::uint32_t size,
                std::string dirPath);

    // Reads the next entry; false at the end of the table. recordPosition gets
    // the entry's byte, endPosition the byte after its padding.
    bool next(tDIRENTRY& entry, std::int64_t& recordPosition, std::int64_t& endPosition);

    // Whether the entry last returned was the first of its table.
    bool atFirst() const { return returned_ == 1; }
    std::uint64_t returned() const { return returned_; }

private:
    // Queues the entry at offset and its chain of left children; from is the
    // linking entry's offset (-1 for the table's own first entry).
    void descend(std::int64_t offset, std::int64_t from);
    // The fields of the record at offset (checked to lie in the table), without its name.
    tDIRENTRY readHeader(std::int64_t offset);
    void checkRecord(std::int64_t offset, std::int64_t length, const char* what, std::int64_t from) const;

    Stream& image_;
    const ImageBounds& bounds_;
    std::int64_t start_;
    std::uint32_t size_;
    std::string dirPath_;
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
