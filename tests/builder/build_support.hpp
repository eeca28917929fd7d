// Helpers for the builder's tests: a reader of the tables of a built image.
#pragma once

#include "builder/table_layout.hpp"
#include "support/bytes.hpp"
#include "support/image_maker.hpp"
#include "support/scoped_env.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace diskorra::test {

// n bytes of a file from offset (fewer at its end).
std::string readRange(const std::string& path, std::int64_t offset, std::size_t n);

struct TableEntry {
    std::int64_t offset = 0; // byte of the record in the image
    std::uint16_t left = 0, right = 0;
    std::uint32_t sector = 0, size = 0;
    std::uint8_t attributes = 0;
    std::string name;        // image bytes
};

// The entries of a table stored back to back from start, as a built image lays them out.
std::vector<TableEntry> readTable(const std::string& image, std::int64_t start, std::uint32_t size);

// Root sector and size from the volume descriptor.
struct RootPlace {
    std::uint32_t sector = 0, size = 0;
};
RootPlace readRoot(const std::string& image);

// The names in dir, sorted.
std::vector<std::string> sortedNames(const std::string& dir);

// root written as a tree at treeDir (made here), then built into image as the
// desktop program builds, its tables laid out as layout says.
void buildFromTree(const std::string& image, const std::string& treeDir, const std::vector<Node>& root,
                   TableLayout layout = TableLayout::Chain);

// An image built at dir/name from a tree dir/tree-name holding data.bin (size
// bytes, patterned by seed) and b.txt; small parts make sets of several of it.
std::string builtImage(const std::string& dir, const std::string& name, std::size_t size, unsigned seed);

// A game's tree: files of several sizes (one empty), nested and empty
// directories, a name outside ASCII.
std::vector<Node> sampleTree();

} // namespace diskorra::test
