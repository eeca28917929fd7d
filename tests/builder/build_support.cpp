// Helpers for the builder's tests.
#include "build_support.hpp"

#include "builder/create_iso.hpp"
#include "image/report_sink.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <algorithm>
#include <filesystem>

#include <fstream>
#include <stdexcept>

namespace diskorra::test {

// Throws only when the file can't be opened. A range running past the end comes back shortened to
// the bytes actually read, and one starting there comes back empty, so callers that need all n
// bytes must check the size.
std::string readRange(const std::string& path, std::int64_t offset, std::size_t n) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    in.seekg(offset);
    std::string bytes(n, '\0');
    in.read(bytes.data(), std::streamsize(n));
    bytes.resize(std::size_t(in.gcount()));
    return bytes;
}

// Steps from record to record by length and never follows the left and right links, so entries
// come in stored order. Filler between records would be misread as an entry.
std::vector<TableEntry> readTable(const std::string& image, std::int64_t start, std::uint32_t size) {
    const std::string table = readRange(image, start, size);
    std::vector<TableEntry> entries;
    std::size_t at = 0;
    while (at < table.size()) {
        TableEntry e;
        e.offset = start + std::int64_t(at);
        e.left = le16(table, at);
        e.right = le16(table, at + 2);
        e.sector = le32(table, at + 4);
        e.size = le32(table, at + 8);
        e.attributes = std::uint8_t(table.at(at + 12));
        // The length byte is made unsigned so that names of 128 to 255 bytes don't turn negative.
        e.name = table.substr(at + 14, std::uint8_t(table.at(at + 13)));
        // Records start on multiples of 4: data.bin at 0 takes 14 + 8 bytes, so the next starts at
        // 24, and b.txt there leads on to 44.
        at = (at + 14 + e.name.size() + 3) / 4 * 4;
        entries.push_back(e);
    }
    return entries;
}

// The descriptor is in sector 32 (0x10000 / 2048), with the root's sector number at byte 20 and
// its size in bytes at 24.
RootPlace readRoot(const std::string& image) {
    const std::string vd = readRange(image, 0x10000, 28);
    return {le32(vd, 20), le32(vd, 24)};
}

std::vector<std::string> sortedNames(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // Directory iteration has no set order, so sorting is what makes results comparable.
    std::sort(names.begin(), names.end());
    return names;
}

void buildFromTree(const std::string& image, const std::string& treeDir, const std::vector<Node>& root,
                   TableLayout layout) {
    makeDirs(treeDir);
    writeTree(treeDir, root);
    NullReportSink sink;
    createISO(image, treeDir, sink, fileStreamOpener(), layout);
}

// The tree's name derives from the image's, so images of different names can share dir: a.iso is
// built from tree-a.iso.
std::string builtImage(const std::string& dir, const std::string& name, std::size_t size, unsigned seed) {
    buildFromTree(dir + "/" + name, dir + "/tree-" + name, {fileNode("data.bin", patterned(size, seed)), fileNode("b.txt", "b")});
    return dir + "/" + name;
}

// The sizes include exactly one sector (2048) and exactly eight (16384), and siblings are listed
// unsorted.
std::vector<Node> sampleTree() {
    return {
        fileNode("default.xbe", patterned(5000, 1)),
        dirNode("media", {fileNode("intro.bik", patterned(70000, 2)), dirNode("empty", {}), fileNode("zero", "")}),
        dirNode("Audio", {dirNode("music", {fileNode("track01.wma", patterned(2048, 3))}),
                          fileNode("a", patterned(16384, 4))}),
        fileNode("readme.txt", "read me"),
        fileNode("caf\xE9", "accented"),
    };
}

} // namespace diskorra::test
