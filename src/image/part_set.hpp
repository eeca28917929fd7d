// The files an image is stored in, in order, each held open for the life of
// the source: a plain image is one part, a split set several. Reads are by
// part and offset, and every container reader reports faults through here so
// that messages name the image and, in a set, the part.
#pragma once

#include "image/stream.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace diskorra {

struct Part {
    std::string path;
    std::unique_ptr<Stream> stream;
    std::int64_t size = 0;
};

class PartSet {
public:
    // numbered: the parts carry part numbers (NAME.1.EXT, ...), so a set of one may lack the rest.
    PartSet(std::string openedPath, std::vector<Part> parts, bool numbered);

    const std::string& path() const { return path_; } // as the image was opened
    std::size_t count() const { return parts_.size(); }
    bool numbered() const { return numbered_; }
    const Part& part(std::size_t i) const { return parts_[i]; }
    std::int64_t storedSize() const;

    // Reads up to n bytes at offset of part i; fewer only at the part's end.
    // A read that fails before the end throws "Cannot read file PART at byte N: why".
    std::size_t read(std::size_t i, std::int64_t offset, void* buffer, std::size_t n);
    // As read, but a part that ends first is corrupt: "... ends inside <what>".
    void readExact(std::size_t i, std::int64_t offset, void* buffer, std::size_t n, const std::string& what);

    // "Corrupt image PATH: what".
    [[noreturn]] void corrupt(const std::string& what) const;
    // In a set of several parts, "PART: " to put before a problem found in part i; "" for one part.
    std::string inPart(std::size_t i) const;

private:
    std::string path_;
    std::vector<Part> parts_;
    bool numbered_;
};

} // namespace diskorra
