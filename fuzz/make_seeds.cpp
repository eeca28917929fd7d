// Writes the seed corpus of the fuzz targets from the images the tests make:
//   make_seeds <corpus folder>   (writes <folder>/<target>/<seed>)
// A seed is in the fuzz input form (fuzz_image.hpp): a layout byte, then the
// image from its volume descriptor on. The test images keep their tables from
// sector 264 on; here every sector number is moved down to just after the
// descriptor and the unused sectors between are left out, so a seed is a few KiB.

#include "container_input.hpp"
#include "image/format.hpp"
#include "support/container_writer.hpp"
#include "support/image_maker.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace diskorra;
using test::dirNode;
using test::fileNode;
using test::Layout;
using test::Node;

constexpr std::uint32_t kFirstSector = 33; // just after the volume descriptor's sector
constexpr std::uint32_t kShift = format::kRootTableSector - kFirstSector;

std::uint32_t getU32(const std::string& bytes, std::int64_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(bytes[std::size_t(at + i)])) << (8 * i);
    return v;
}

void moveDown(test::MadeImage& image, std::int64_t at) {
    std::uint32_t sector = getU32(image.bytes, at);
    if (sector >= format::kRootTableSector) image.putU32(at, sector - kShift);
}

void dataEnds(const std::vector<Node>& nodes, const std::string& dir, const test::MadeImage& image, std::int64_t& end) {
    for (const Node& n : nodes) {
        std::string path = dir.empty() ? n.name : dir + "/" + n.name;
        if (n.directory) dataEnds(n.children, path, image, end);
        else if (!n.data.empty()) end = std::max(end, image.dataAt.at(path) + std::int64_t(n.data.size()));
    }
}

std::string seedOf(const std::vector<Node>& root, Layout layout, std::uint8_t layoutByte) {
    test::MadeImage image = test::makeImage(root, layout, 0x01D9'0000'0000'0000ULL);
    moveDown(image, format::kVolumeDescriptorOffset + format::kVdRootSector);
    for (const auto& [path, at] : image.entryAt) moveDown(image, at + format::kEntryStartSector);

    std::int64_t end = format::sectorOffset(format::kRootTableSector);
    for (const auto& [path, table] : image.tables)
        end = std::max(end, table.start + std::int64_t(table.size));
    dataEnds(root, "", image, end);

    std::string seed(1, char(layoutByte));
    seed += image.bytes.substr(std::size_t(format::kVolumeDescriptorOffset),
                               std::size_t(format::sectorOffset(kFirstSector) - format::kVolumeDescriptorOffset));
    std::int64_t body = format::sectorOffset(format::kRootTableSector);
    seed += image.bytes.substr(std::size_t(body), std::size_t(end - body));
    return seed;
}

std::vector<Node> smallTree() {
    return {
        fileNode("readme.txt", "a small file\n"),
        fileNode("empty.bin", ""),
        dirNode("media", {fileNode("intro.xmv", std::string(2100, 'x')), dirNode("empty", {}),
                          dirNode("deep", {fileNode("z", "z")})}),
        fileNode("default.xbe", "XBEH", 0x21),
        fileNode("caf\xE9 na\xEFve.txt", "Windows-1252 name"),
    };
}

// Three sectors that compress (zeros, text, counting bytes) and one that does not.
std::string containerSectors() {
    std::string counting(2048, '\0'), noise(2048, '\0');
    unsigned state = 12345;
    for (std::size_t i = 0; i < 2048; ++i) {
        counting[i] = char(i);
        state = state * 1103515245u + 12345u;
        noise[i] = char(state >> 16);
    }
    std::string text;
    while (text.size() < 2048) text += "text; ";
    text.resize(2048);
    return std::string(2048, '\0') + text + counting + noise;
}

bool writeSeed(const std::filesystem::path& dir, const char* name, const std::string& bytes) {
    std::filesystem::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) std::fprintf(stderr, "cannot write %s\n", (dir / name).c_str());
    return bool(out);
}

bool writeContainerSeeds(const std::filesystem::path& dir) {
    const std::string sectors = containerSectors();
    std::string ciso = test::makeCso(sectors);
    ciso[20] = 1; // a deflate CISO's version, which is refused
    const struct {
        const char* name;
        std::vector<std::string> parts;
    } seeds[] = {
        {"cci", {test::makeCci(sectors)}},
        {"cci_unmarked", {test::makeCci(sectors, {.markCompressed = false})}},
        {"split_cci", test::makeSplitCci(sectors, 2)},
        {"cso", {test::makeCso(sectors)}},
        {"split_cso", test::makeSplitCso(sectors, 2100)},
        {"split_plain", test::splitBytes(sectors, 3000)},
        {"ciso_v1", {ciso}},
    };
    for (const auto& seed : seeds)
        if (!writeSeed(dir, seed.name, fuzz::containerInput(seed.parts))) return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds <corpus folder>\n");
        return 2;
    }
    struct Seed {
        const char* name;
        std::vector<Node> root;
        Layout layout;
        std::uint8_t layoutByte; // 0 plain image, 1 full-disc image with the game partition at 0x18300000
    };
    const Seed seeds[] = {
        {"chain", smallTree(), Layout::Chain, 0},
        {"tree", smallTree(), Layout::Tree, 0},
        {"empty_root", {}, Layout::Chain, 0},
        {"empty_root_tree", {}, Layout::Tree, 0},
        {"full_disc_chain", smallTree(), Layout::Chain, 1},
    };
    for (const char* target : {"fuzz_image_walk", "fuzz_codec"}) {
        std::filesystem::path dir = std::filesystem::path(argv[1]) / target;
        std::filesystem::create_directories(dir);
        for (const Seed& seed : seeds) {
            std::ofstream out(dir / seed.name, std::ios::binary | std::ios::trunc);
            std::string bytes = seedOf(seed.root, seed.layout, seed.layoutByte);
            out.write(bytes.data(), std::streamsize(bytes.size()));
            if (!out) {
                std::fprintf(stderr, "cannot write %s\n", (dir / seed.name).c_str());
                return 1;
            }
        }
    }
    return writeContainerSeeds(std::filesystem::path(argv[1]) / "fuzz_containers") ? 0 : 1;
}
