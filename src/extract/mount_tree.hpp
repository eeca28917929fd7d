// What a mounted image shows: its tree of names, read once through the checked
// walk, and reads of file data at any offset through a small cache of image
// blocks, so that a compressed image decodes only the sectors asked for.
#pragma once

#include "image/open_image.hpp"
#include "image/report_sink.hpp"
#include "image/stream.hpp"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace diskorra {

struct MountNode {
    std::string name;          // UTF-8; "" for the root
    bool directory = false;
    std::uint64_t size = 0;    // a file's bytes
    std::int64_t dataPosition = 0;
    std::map<std::string, std::size_t> children; // name -> index into the tree's nodes
};

class MountTree {
public:
    // Walks the whole of the opened image; throws ImageError on a corrupt
    // one, as list does, and OperationCancelled between entries when sink
    // asks to stop.
    MountTree(WalkedImage& image, ReportSink& sink);

    const MountNode& root() const { return nodes_.front(); }
    // "/", "/a/b": names separated by '/'; nullptr when there is no such node.
    const MountNode* find(std::string_view path) const;

private:
    class Builder;
    std::vector<MountNode> nodes_;
};

// Reads a file's bytes from the image in blocks of blockSize, keeping the last
// `blocks` of them. Not thread-safe: one caller at a time.
class CachedReader {
public:
    CachedReader(Stream& image, std::size_t blockSize = 64 * 1024, std::size_t blocks = 32);

    // Up to n bytes of file from offset; fewer only at the end of the file.
    // Throws ImageError when the image cannot give them.
    std::size_t read(const MountNode& file, std::uint64_t offset, void* buffer, std::size_t n);

    std::uint64_t blockReads() const { return blockReads_; } // blocks read from the image so far

private:
    const std::vector<unsigned char>& block(std::int64_t index);

    Stream& image_;
    std::size_t blockSize_;
    std::size_t capacity_;
    std::list<std::int64_t> recent_; // block indexes, most recently used first
    struct Cached {
        std::vector<unsigned char> bytes;
        std::list<std::int64_t>::iterator place;
    };
    std::unordered_map<std::int64_t, Cached> cache_;
    std::uint64_t blockReads_ = 0;
};

} // namespace diskorra
