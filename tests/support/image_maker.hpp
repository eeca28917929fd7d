// A small, test-only writer of Xbox images in memory, for fixtures: the chain
// layout our builder writes and the balanced-tree layout other tools write,
// with the byte places of every entry and table so tests can corrupt them.
#pragma once

#include "support/bytes.hpp"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace diskorra::test {

struct Node {
    std::string name;            // bytes as stored in the image (Windows-1252)
    bool directory = false;
    std::string data;            // a file's contents
    std::vector<Node> children;  // a directory's contents, in the order given
    std::uint8_t attributes = 0; // attribute byte; 0 means 0x20 for a file, 0x10 for a directory
};

Node fileNode(std::string name, std::string data, std::uint8_t attributes = 0);
Node dirNode(std::string name, std::vector<Node> children, std::uint8_t attributes = 0);

enum class Layout {
    // Like our builder: entries in the given order, left offsets 0, each right
    // offset naming the next entry, entries packed (they may straddle sectors),
    // table size exact, an empty directory has size 0.
    Chain,
    // Like other tools: entries sorted by upper-cased name into a balanced tree
    // whose root is at offset 0, no entry straddles a sector (0xFF gap), table
    // sizes rounded up to whole sectors, an empty directory is one 0xFF sector.
    Tree,
};

struct TablePlace {
    std::int64_t start = 0;  // byte offset in the image
    std::uint32_t size = 0;
};

struct MadeImage {
    std::string bytes;                               // the image (a game partition), from byte 0
    std::map<std::string, std::int64_t> entryAt;     // "dir/name" -> byte of its entry record
    std::map<std::string, TablePlace> tables;        // "" is the root, "dir/sub" a subdirectory
    std::map<std::string, std::int64_t> dataAt;      // "dir/name" of a non-empty file -> its data

    // Corruption hooks: overwrite bytes in place (the image grows with zeros when needed).
    void putU8(std::int64_t at, std::uint8_t value);
    void putU16(std::int64_t at, std::uint16_t value);
    void putU32(std::int64_t at, std::uint32_t value);
    void putBytes(std::int64_t at, const std::string& bytes);

    // Moves the data of file path, or the table of directory path ("" for the
    // root), to sector, leaving zeros where it was and updating the record (or
    // the volume descriptor) that names it; the image grows as needed, to a
    // multiple of 64 KiB. For sources with gaps, or tables after the files.
    void moveData(const std::string& path, std::uint32_t sector);
    void moveTable(const std::string& path, std::uint32_t sector);

    // Field of the entry record of path, e.g. patchEntry("a/b", kEntryRightOffset, ...).
    std::int64_t field(const std::string& path, std::int64_t fieldOffset) const { return entryAt.at(path) + fieldOffset; }

    // Writes the image to path; with a partition offset the image starts there and
    // the bytes before it are a hole (a sparse file), as in a full-disc image.
    void writeTo(const std::string& path, std::int64_t partitionOffset = 0) const;
};

// Lays out the tree under root as an image: volume descriptor at 0x10000, root
// table at sector 264, tables and file data in depth-first order, size padded to 64 KiB.
MadeImage makeImage(const std::vector<Node>& root, Layout layout = Layout::Chain, std::uint64_t fileTime = 0);

// One raw entry record with its 0xFF padding to a multiple of 4, for hand-made tables.
std::string entryRecord(std::uint16_t left, std::uint16_t right, std::uint32_t sector, std::uint32_t size,
                        std::uint8_t attributes, const std::string& name);

// Writes the tree under dir (host names, UTF-8) as files and directories; the
// inverse of extraction, for comparing trees.
void writeTree(const std::string& dir, const std::vector<Node>& root);

// Reads a host directory back into nodes (names sorted, attributes left 0), for comparing.
std::vector<Node> readTree(const std::string& dir);

// The same nodes with children sorted by name and attributes cleared, for comparing with readTree.
std::vector<Node> normalised(const std::vector<Node>& nodes);

bool operator==(const Node& a, const Node& b);
void PrintTo(const Node& n, std::ostream* os); // readable test failures

} // namespace diskorra::test
