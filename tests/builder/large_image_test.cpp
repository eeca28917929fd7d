// An image past 4 GiB, built from sparse sources: positions, sectors and
// links beyond 32 bits. Checked by its tables and a few bytes at high offsets.
#include "builder/create_iso.hpp"
#include "build_support.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace diskorra::test {
namespace {

// The single test builds an image from a sparse file of nearly 4 GiB and a small one in a
// subfolder, which pushes the subfolder's table and data past the 32-bit byte range. It works out
// the expected sectors by hand, then reads the volume's size, the tables and a few byte ranges,
// never the whole image. The writeAt helper puts markers at both ends of the big file without
// filling what lies between.
void writeAt(const std::string& path, std::int64_t offset, const std::string& bytes) {
    // Opening for both reading and writing keeps the file's length; output mode alone would
    // truncate it.
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(offset);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    ASSERT_TRUE(f.good()) << path;
}

TEST(LargeImage, DataAndTablesBeyondFourGiB) {
    TempDir dir;
    const std::string root = dir / "root";
    makeDirs(root + "/z");
    // Just below the 4 GiB a file may have, and a whole number of sectors.
    const std::int64_t bigSize = 0xFFFFF000;
    const std::string head = "head of big file", tail = "tail of big file", small = "small file past 4 GiB";
    writeFile(root + "/big.bin", "");
    std::filesystem::resize_file(root + "/big.bin", std::uintmax_t(bigSize));
    writeAt(root + "/big.bin", 0, head);
    writeAt(root + "/big.bin", bigSize - std::int64_t(tail.size()), tail);
    writeFile(root + "/z/tail.bin", small);

    const std::string image = dir / "big.iso";
    NullReportSink sink;
    createISO(image, root, sink);

    const std::int64_t imageSize = std::int64_t(std::filesystem::file_size(image));
    const std::uint32_t bigSectors = std::uint32_t(bigSize / 2048);
    // The big file takes 2,097,150 sectors from 265 on, so z's table is at 2,097,415. That is byte
    // 4,295,505,920, which 32 bits would wrap to 538,624.
    const std::uint32_t zSector = 265 + bigSectors;
    ASSERT_GT(std::int64_t(zSector) * 2048, std::int64_t(1) << 32);
    // The 2 stands for z's table and the one sector of tail.bin; the sum is then rounded up to 64
    // KiB.
    EXPECT_EQ(imageSize, (std::int64_t(zSector + 2) * 2048 + 65535) / 65536 * 65536);
    EXPECT_EQ(le32(readRange(image, 0x8050, 4), 0), std::uint32_t(imageSize / 2048));

    const RootPlace place = readRoot(image);
    const auto rootEntries = readTable(image, std::int64_t(place.sector) * 2048, place.size);
    ASSERT_EQ(rootEntries.size(), 2u);
    EXPECT_EQ(rootEntries[0].name, "big.bin");
    EXPECT_EQ(rootEntries[0].sector, 265u);
    EXPECT_EQ(rootEntries[0].size, std::uint32_t(bigSize));
    EXPECT_EQ(rootEntries[1].name, "z");
    EXPECT_EQ(rootEntries[1].sector, zSector);
    // Links count in units of four bytes. The first entry has 14 fixed bytes and 7 of name, padded
    // from 21 to 24, so the next begins at unit 6.
    EXPECT_EQ(rootEntries[0].right, 24 / 4);

    const auto zEntries = readTable(image, std::int64_t(zSector) * 2048, rootEntries[1].size);
    ASSERT_EQ(zEntries.size(), 1u);
    EXPECT_EQ(zEntries[0].name, "tail.bin");
    EXPECT_EQ(zEntries[0].sector, zSector + 1);
    EXPECT_EQ(zEntries[0].size, small.size());
    EXPECT_EQ(zEntries[0].attributes, 0x21);

    EXPECT_EQ(readRange(image, 265 * 2048, head.size()), head);
    EXPECT_EQ(readRange(image, 265 * 2048 + bigSize - std::int64_t(tail.size()), tail.size()), tail);
    EXPECT_EQ(readRange(image, 265 * 2048 + bigSize / 2, 4), std::string(4, '\0'));
    EXPECT_EQ(readRange(image, std::int64_t(zSector + 1) * 2048, small.size()), small);
}

} // namespace
} // namespace diskorra::test
