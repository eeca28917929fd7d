// Built images compared byte for byte with the layout the format requires,
// and the placement rules for empty files, empty directories and full sectors.
#include "builder/create_iso.hpp"
#include "build_support.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace diskorra::test {
namespace {

// Builds small directory trees with createISO and compares each result with an image put together
// by hand. expectedImage lays down the descriptors, entry makes single directory records, and the
// tests place tables and file data at sector numbers worked out beforehand, with the root table at
// sector 264 and data after it. The fixture sets SOURCE_DATE_EPOCH to kEpoch before a build,
// because the expected header holds the matching file time.
constexpr std::int64_t kEpoch = 1'000'000'000;
// Shifts the Unix time to the 1601 epoch and counts in 100 ns ticks, as Windows FILETIME does:
// 12,644,473,600 s become 126,444,736,000,000,000 ticks.
constexpr std::uint64_t kFileTime = std::uint64_t(kEpoch + 11'644'473'600LL) * 10'000'000ULL;
constexpr std::size_t kRootTable = 264 * 2048;

// Overwrites in place; the image keeps its length only while the bytes end within it, since
// replace would lengthen the string past its end.
void put(std::string& image, std::size_t at, const std::string& bytes) { image.replace(at, bytes.size(), bytes); }

// Zeros with the three descriptors, as every built image starts.
std::string expectedImage(std::size_t size, std::uint32_t rootSize) {
    using namespace std::string_literals;
    std::string image(size, '\0');
    // The literal is split because "\x01CD" would be read as one long hex escape.
    put(image, 0x8000, "\x01" "CD001" "\x01"s);
    // The sector count is stored little-endian and then big-endian: 589824 bytes are 288 sectors,
    // giving 20 01 00 00 and then 00 00 01 20.
    putLE(image, 0x8050, std::uint32_t(size / 2048), 4);
    for (int i = 0; i < 4; ++i) image[0x8054 + i] = char((size / 2048) >> (8 * (3 - i)));
    put(image, 0x8078, "\x01\x00\x00\x01\x01\x00\x00\x01\x00\x08\x08"s);
    put(image, 0x80BE, std::string(623, ' '));
    // Each date takes 17 bytes: 16 digit characters and a last byte that stays zero.
    for (int i = 0; i < 4; ++i) put(image, 0x832D + 17 * i, std::string(16, '0'));
    image[0x8371] = 1;
    put(image, 0x8800, "\xFF" "CD001" "\x01"s);
    put(image, 0x10000, "MICROSOFT*XBOX*MEDIA");
    putLE(image, 0x10014, 264, 4);
    putLE(image, 0x10018, rootSize, 4);
    putLE(image, 0x1001C, std::uint32_t(kFileTime), 4);
    putLE(image, 0x10020, std::uint32_t(kFileTime >> 32), 4);
    // 2028 + 20 = 2048, so this second copy of the magic ends exactly with its sector.
    put(image, 0x107EC, "MICROSOFT*XBOX*MEDIA");
    return image;
}

// The first two bytes stay zero, so a record links only to its right neighbour; right counts
// 4-byte units from the start of the table.
std::string entry(std::uint16_t right, std::uint32_t sector, std::uint32_t size, std::uint8_t attr, const std::string& name) {
    std::string e(14, '\0');
    putLE(e, 2, right, 2);
    putLE(e, 4, sector, 4);
    putLE(e, 8, size, 4);
    e[12] = char(attr);
    e[13] = char(name.size());
    e += name;
    // Records are padded to a multiple of four, which right depends on: "a.bin" gives 14 + 5 = 19
    // bytes, padded to 20.
    e.resize((e.size() + 3) / 4 * 4, '\xFF');
    return e;
}

// The first differing byte, rather than two images in full.
::testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
    std::size_t n = std::min(actual.size(), expected.size());
    for (std::size_t i = 0; i < n; ++i)
        if (actual[i] != expected[i])
            return ::testing::AssertionFailure() << "byte " << i << " is " << int(std::uint8_t(actual[i])) << ", expected "
                                                 << int(std::uint8_t(expected[i]));
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "size " << actual.size() << ", expected " << expected.size();
    return ::testing::AssertionSuccess();
}

class WorkedCases : public ::testing::Test {
protected:
    std::string build() {
        NullReportSink sink;
        createISO(image, root, sink);
        return readFile(image);
    }
    // Not for a table that ends on a sector boundary: the remainder would be 0 and a whole extra
    // sector would be filled.
    void fillTableSector(std::string& expected, std::size_t tableBytes) {
        put(expected, kRootTable + tableBytes, std::string(2048 - tableBytes % 2048, '\xFF'));
    }

    // Members are initialised in this order, so dir must stay ahead of root and image, which are
    // built from it.
    ScopedEnv epoch{"SOURCE_DATE_EPOCH", std::to_string(kEpoch)};
    TempDir dir;
    std::string root = dir / "root";
    std::string image = dir / "out.iso";
    void SetUp() override { makeDirs(root); }
};

TEST_F(WorkedCases, EmptyRootGivesNineBlocksOfSixtyFourKiB) {
    // The table would start at 540672, which is 8.25 blocks of 65536, so the size rounds up to
    // nine; its sector stays zero, without 0xFF fill.
    EXPECT_TRUE(sameBytes(build(), expectedImage(589824, 0)));
}

TEST_F(WorkedCases, SingleFileOfFiveThousandBytes) {
    const std::string data = patterned(5000, 1);
    writeFile(root + "/a.bin", data);
    std::string expected = expectedImage(589824, 20);
    const std::string table = entry(0, 265, 5000, 0x21, "a.bin");
    ASSERT_EQ(table.size(), 20u);
    put(expected, kRootTable, table);
    fillTableSector(expected, table.size());
    put(expected, 265 * 2048, data);
    EXPECT_TRUE(sameBytes(build(), expected));
}

TEST_F(WorkedCases, TwoFilesAreLinkedInOrder) {
    const std::string a = "A", bb = patterned(3000, 2);
    writeFile(root + "/bb", bb);
    writeFile(root + "/a", a);
    std::string expected = expectedImage(589824, 32);
    // "a" takes 14 + 1 = 15 bytes, padded to 16, so the second record is at unit 4.
    const std::string table = entry(4, 265, 1, 0x21, "a") + entry(0, 266, 3000, 0x21, "bb");
    ASSERT_EQ(table.size(), 32u);
    put(expected, kRootTable, table);
    fillTableSector(expected, table.size());
    put(expected, 265 * 2048, a);
    put(expected, 266 * 2048, bb);
    EXPECT_TRUE(sameBytes(build(), expected));
}

// Empty directory, full-sector file, empty file, and a subdirectory listed
// before the files whose data still comes first.
TEST_F(WorkedCases, EmptyEntriesAndSectorBoundaries) {
    makeDirs(root + "/a");
    const std::string b = patterned(2048, 3), d = patterned(10, 4), f = "F";
    writeFile(root + "/b.bin", b);
    writeFile(root + "/c", "");
    writeFile(root + "/d.bin", d);
    makeDirs(root + "/e");
    writeFile(root + "/e/f", f);

    // Record sizes 16, 20, 16 and 20 give the links 4, 9, 13 and 18. The empty directory names
    // sector 267 but takes no room there, so the table of "e" gets the same number; the empty file
    // has sector 0.
    const std::string rootTable = entry(4, 267, 0, 0x11, "a") + entry(9, 265, 2048, 0x21, "b.bin") +
                                  entry(13, 0, 0, 0x21, "c") + entry(18, 266, 10, 0x21, "d.bin") +
                                  entry(0, 267, 16, 0x11, "e");
    const std::string eTable = entry(0, 268, 1, 0x21, "f");
    std::string expected = expectedImage(589824, std::uint32_t(rootTable.size()));
    put(expected, kRootTable, rootTable);
    fillTableSector(expected, rootTable.size());
    put(expected, 265 * 2048, b);
    put(expected, 266 * 2048, d);
    put(expected, 267 * 2048, eTable + std::string(2048 - eTable.size(), '\xFF'));
    put(expected, 268 * 2048, f);
    EXPECT_TRUE(sameBytes(build(), expected));
}

// A table of exactly one sector gets no 0xFF fill; the next data follows at once.
TEST_F(WorkedCases, TableEndingOnSectorBoundary) {
    std::string expectedTable;
    for (int i = 0; i < 7; ++i) {
        std::string name = "n" + std::to_string(i) + std::string(253, 'x');
        writeFile(root + "/" + name, "");
        // A 255-character name makes a record of 269 bytes, padded to 272. The link is worked out
        // before the append, so it points just past this record: 68 for the first, 476 for the
        // seventh.
        expectedTable += entry(std::uint16_t((expectedTable.size() + 272) / 4), 0, 0, 0x21, name);
    }
    const std::string last = "z" + std::string(129, 'y');
    const std::string data = patterned(2048, 5);
    writeFile(root + "/" + last, data);
    // Seven records make 1904 bytes and this one adds 14 + 130 = 144, which reaches 2048 exactly.
    expectedTable += entry(0, 265, 2048, 0x21, last);
    ASSERT_EQ(expectedTable.size(), 2048u);

    std::string expected = expectedImage(589824, 2048);
    put(expected, kRootTable, expectedTable);
    put(expected, 265 * 2048, data);
    EXPECT_TRUE(sameBytes(build(), expected));
}

} // namespace
} // namespace diskorra::test
