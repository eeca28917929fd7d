// Corrupt and hostile images: each case is a small image with one field
// broken, and must end in an ImageError naming the problem and the image,
// never a hang, a crash or a file reported as extracted when it was not.
#include "host/file_stream.hpp"
#include "extract/extract_iso.hpp"
#include "extract/image_reader.hpp"
#include "image/format.hpp"
#include "image/image_error.hpp"
#include "support/failing_stream.hpp"
#include "support/image_errors.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace diskorra {
namespace {

using namespace test;
namespace fmt = format;

// Breaks images made in memory and checks how extraction, listing and info react. A HostileCase
// pairs a function that makes a damaged image with the error text it must cause, and two
// parameterised tests put each case through extractISO, then through listImage and readImageInfo.
// The separate tests cover a truncated image, oddities that must be accepted, and reads or writes
// that fail midway. Those last ones share a FaultBudget between the test and the streams it
// limits, so the test can set the failure point beforehand and count open streams afterwards.
constexpr std::int64_t kVd = fmt::kVolumeDescriptorOffset;

// Root table at sector 264 (chain: a.txt, sub{x.bin, y.bin}, empty{}, z; 76 bytes); a.txt's and
// z's data at 265 and 266, sub's table at 267, x.bin's data at 268.
MadeImage sample(Layout layout = Layout::Chain) {
    // The positions in the expected errors follow from this tree. An entry is a 14-byte header
    // plus its name, rounded up to 4 bytes: a.txt, sub and empty take 20 each and z takes 16, so
    // they start at 0, 20, 40 and 60 of the 76 bytes. Renaming, adding or reordering nodes shifts
    // these numbers.
    return makeImage({fileNode("a.txt", "hello"), dirNode("sub", {fileNode("x.bin", "xyz"), fileNode("y.bin", "yy")}),
                      dirNode("empty", {}), fileNode("z", "zz")},
                     layout);
}

// Wraps the leaf from the inside out, so it ends up depth directories deep: nested(3) holds
// d/d/d/leaf. nested(129) goes one past the limit of 128.
MadeImage nested(int depth) {
    Node n = fileNode("leaf", "deep");
    for (int i = 0; i < depth; ++i) n = dirNode("d", {n});
    return makeImage({n});
}

// One damaged image and the error it must cause. The name becomes part of the test's name, so it
// must be unique and hold only letters, digits and underscores.
struct HostileCase {
    const char* name;
    // A function and not a finished image: the table below is built at program start, while images
    // are made only when a test runs, a fresh one for each call.
    std::function<MadeImage()> make;
    std::string problem; // part of the error text
};

// Sectors are 2048 bytes and links count 4-byte units from the table's start. Root sector
// 0x00100000 is byte 2147483648, and link 0x3000 from the root table is 540672 + 49152 = 589824.
// With the table cut to 70 bytes, the entry of z at 60 needs 14 bytes for its header and so runs
// past the end. Giving z the right link 5 leads to byte 20, the entry of sub at 540692, which was
// already visited. The directory empty is given size 40 because a table of size 0 has nothing to
// overlap.
const HostileCase kCases[] = {
    {"RootTableOutsideImage",
     [] { MadeImage m = sample(); m.putU32(kVd + fmt::kVdRootSector, 0x00100000); return m; },
     "the table of the root directory (76 bytes at byte 2147483648) lies outside the image"},
    {"RootTableRunsPastImageEnd",
     [] { MadeImage m = sample(); m.putU32(kVd + fmt::kVdRootSize, 0xFFFFFF00); return m; },
     "the table of the root directory (4294967040 bytes at byte 540672) lies outside the image"},
    {"SubdirectoryTableOutsideImage",
     [] { MadeImage m = sample(); m.putU32(m.field("sub", fmt::kEntryStartSector), 0xFFFFFFFF); return m; },
     "the table of directory \"sub\""},
    {"RightLinkOutsideTable",
     [] { MadeImage m = sample(); m.putU16(m.field("a.txt", fmt::kEntryRightOffset), 0x3000); return m; },
     "the entry at byte 540672 links to byte 589824, outside its directory table (76 bytes at byte 540672)"},
    {"LeftLinkOutsideTable",
     [] { MadeImage m = sample(Layout::Tree); m.putU16(m.tables.at("").start + fmt::kEntryLeftOffset, 0x0400); return m; },
     "links to byte 544768, outside its directory table (2048 bytes at byte 540672)"},
    {"EntryRunsPastTableEnd",
     [] { MadeImage m = sample(); m.putU32(kVd + fmt::kVdRootSize, 70); return m; },
     "the entry at byte 540732 runs past the end of its directory table (70 bytes at byte 540672)"},
    {"TableTooSmallForOneEntry",
     [] { MadeImage m = sample(); m.putU32(kVd + fmt::kVdRootSize, 8); return m; },
     "the entry at byte 540672 runs past the end"},
    {"NameRunsPastTableEnd",
     [] { MadeImage m = sample(); m.putU8(m.field("z", fmt::kEntryNameLength), 200); return m; },
     "the name of the entry at byte 540732 runs past the end of its directory table"},
    {"EntriesLinkInALoop",
     [] { MadeImage m = sample(); m.putU16(m.field("z", fmt::kEntryRightOffset), 5); return m; },
     "link in a loop (the entry at byte 540692 is reached twice)"},
    {"EntryLinksToItself",
     [] { MadeImage m = sample(Layout::Tree); std::int64_t at = m.field("z", 0); m.putU16(at + fmt::kEntryLeftOffset, std::uint16_t((at - m.tables.at("").start) / 4)); return m; },
     "link in a loop"},
    {"DirectoryLeadsBackToItsParent",
     [] { MadeImage m = sample(); m.putU32(m.field("sub", fmt::kEntryStartSector), fmt::kRootTableSector); return m; },
     "directory \"sub\" leads back into the table of the root directory, which contains it (a directory loop)"},
    {"DirectoryLeadsBackToItself",
     [] { MadeImage m = nested(3); m.putU32(m.field("d/d", fmt::kEntryStartSector), std::uint32_t(m.tables.at("d").start / 2048)); return m; },
     "directory \"d/d\" leads back into the table of directory \"d\", which contains it (a directory loop)"},
    {"TwoDirectoriesShareATable",
     [] { MadeImage m = sample(); m.putU32(m.field("empty", fmt::kEntryStartSector), std::uint32_t(m.tables.at("sub").start / 2048)); m.putU32(m.field("empty", fmt::kEntrySize), 40); return m; },
     "the table of directory \"empty\" at byte 546816 overlaps the table of directory \"sub\""},
    {"AbsurdNesting",
     [] { return nested(129); },
     "lies more than 128 directories deep"},
    {"FileDataPastImageEnd",
     [] { MadeImage m = sample(); m.putU32(m.field("sub/x.bin", fmt::kEntrySize), 0x7FFFFFFF); return m; },
     "the data of file \"sub/x.bin\" (2147483647 bytes at byte 548864) runs past the end of the image (589824 bytes)"},
    {"FileDataSectorPastImageEnd",
     [] { MadeImage m = sample(); m.putU32(m.field("z", fmt::kEntryStartSector), 0x80000000); return m; },
     "the data of file \"z\""},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HostileCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileImage : public ::testing::TestWithParam<HostileCase> {};

// The problem text may stand anywhere in the message, but the message must begin with "Corrupt
// image" and the path.
TEST_P(HostileImage, ExtractionEndsWithAnErrorNamingProblemAndImage) {
    TempDir dir;
    std::string image = dir / "bad.iso";
    GetParam().make().writeTo(image);
    makeDirs(dir / "out");
    NullReportSink sink;
    if (const auto e = expectImageError([&] { extractISO(image, dir / "out", sink); }, GetParam().problem)) {
        EXPECT_EQ(std::string(e->what()).rfind("Corrupt image " + image + ": ", 0), 0u) << e->what();
    }
    // Runs after the exception has left extractISO, so it checks that the error path closed the
    // image too. The stream opened here is a temporary and closes at once.
    EXPECT_NO_THROW(openFileStream(image, OpenMode::Write)) << "the image is released";
}

// The same faults must show without extracting: the first pass lists the image, the second reads
// its info.
TEST_P(HostileImage, ListingAndInfoFindTheSameFault) {
    TempDir dir;
    std::string image = dir / "bad.iso";
    GetParam().make().writeTo(image);
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE("call " + std::to_string(call));
        expectImageError(
            [&] {
                // Opened inside the checked function, so the fault counts whether opening the
                // image or the call after it throws. Each pass opens the image anew and cannot
                // profit from an earlier walk.
                WalkedImage opened(image, fileStreamOpener());
                if (call == 0) listImage(opened, [](const ListedEntry&) {});
                else readImageInfo(opened);
            },
            GetParam().problem);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileImage, ::testing::ValuesIn(kCases), [](const auto& info) { return std::string(info.param.name); });

// Found by the walk that adds up the files before anything is written.
TEST(HostileImageFiles, FileWithDataPastTheEndIsNotCreated) {
    TempDir dir;
    MadeImage m = sample();
    // The image ends inside z's data: it was cut short.
    std::int64_t cut = m.dataAt.at("z") + 1;
    // Keeps one of the two bytes of z, at sector 266. What lies behind it goes as well, including
    // the table of sub at 267, so the test asks for an ImageError without fixing which fault is
    // met first.
    m.bytes.resize(std::size_t(cut));
    m.writeTo(dir / "cut.iso");
    makeDirs(dir / "out");
    NullReportSink sink;
    EXPECT_THROW(extractISO(dir / "cut.iso", dir / "out", sink), ImageError);
    // Even a.txt, whose data is intact and which comes first in the table, must not have been
    // written.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out")) << "something was written from a corrupt image";
    EXPECT_FALSE(std::filesystem::exists(dir / "out/z"));
}

TEST(HostileImageFiles, FillEntriesAndUnreachableBytesAreIgnored) {
    TempDir dir;
    MadeImage m = sample(Layout::Tree);
    // A right link of a leaf pointing into the 0xFF gap after the last entry reads as fill.
    TablePlace root = m.tables.at("");
    // In the 2048-byte root table the link is (2048 - 16) / 4 = 508, which is byte 2032. That is
    // inside the table, so the range check passes and the 0xFF bytes found there must end the
    // branch.
    m.putU16(m.field("z", fmt::kEntryRightOffset), std::uint16_t((root.size - 16) / 4));
    m.writeTo(dir / "img.iso");
    makeDirs(dir / "out");
    NullReportSink sink;
    ASSERT_NO_THROW(extractISO(dir / "img.iso", dir / "out", sink));
    // The count is of top-level nodes: a.txt, sub, empty and z, with nothing added for the fill.
    EXPECT_EQ(readTree(dir / "out").size(), 4u);
}

TEST(HostileImageFiles, EmptyTableSharedByTwoDirectoriesIsNoOverlap) {
    TempDir dir;
    // Tools that write one 0xFF sector for an empty directory may point several at it.
    MadeImage m = makeImage({dirNode("e1", {}), dirNode("e2", {}), fileNode("f", "1")}, Layout::Tree);
    // Unlike the case TwoDirectoriesShareATable, the shared table holds no entries, so nothing is
    // reached twice and the image must be accepted.
    m.putU32(m.field("e2", fmt::kEntryStartSector), std::uint32_t(m.tables.at("e1").start / 2048));
    m.writeTo(dir / "img.iso");
    makeDirs(dir / "out");
    NullReportSink sink;
    ASSERT_NO_THROW(extractISO(dir / "img.iso", dir / "out", sink));
    EXPECT_EQ(readTree(dir / "out"), normalised({dirNode("e1", {}), dirNode("e2", {}), fileNode("f", "1")}));
}

TEST(ExtractWrites, ShortWriteEndsWithAnErrorNamingTheFile) {
    TempDir dir;
    std::string data(100000, 'd');
    makeImage({fileNode("first", "1"), fileNode("big", data), fileNode("last", "3")}).writeTo(dir / "img.iso");
    makeDirs(dir / "out");
    auto budget = std::make_shared<FaultBudget>();
    // One byte goes to "first", leaving 50000 for the 100000 bytes of "big", so the failure falls
    // in the middle of that file.
    budget->writeBytes = 50001; // the disk fills up inside "big"
    NullReportSink sink;
    ExtractOptions failing;
    // Puts the limit on the output files; the opener passed below takes the same budget for the
    // image's own stream.
    failing.wrapOutput = failingWrapper(budget);
    EXPECT_EQ(imageErrorText([&] { extractISO(dir / "img.iso", dir / "out", sink, failingOpener(budget), failing); }),
              "Cannot write to file " + (dir / "out/big") + ": No space left on device")
        << "a short write was reported as success";
    EXPECT_EQ(budget->openStreams, 0) << "every stream is closed";
    // A file completed before the failure stays, the one being written is removed, and the one
    // after it is not begun.
    EXPECT_EQ(readFile(dir / "out/first"), "1");
    EXPECT_FALSE(std::filesystem::exists(dir / "out/big")) << "no half-written file is left";
    EXPECT_FALSE(std::filesystem::exists(dir / "out/last"));
}

// The second extraction into the same directory fails inside "big": the file
// the first one wrote stays whole.
TEST(ExtractWrites, ShortReadOfFileDataEndsWithAnErrorNamingTheFileAndKeepsTheOldFile) {
    TempDir dir;
    makeImage({dirNode("d", {fileNode("big", std::string(70000, 'b'))})}).writeTo(dir / "img.iso");
    makeDirs(dir / "out");
    NullReportSink sink;
    auto budget = std::make_shared<FaultBudget>();
    // Serves two ends: it leaves a good copy of big in place and measures how many bytes a whole
    // extraction reads.
    ASSERT_NO_THROW(extractISO(dir / "img.iso", dir / "out", sink, failingOpener(budget)));
    // The second run needs the same number of bytes, so an allowance 100 short of it runs out near
    // the end of the 70000 bytes of big, when most of the file has been copied.
    budget->readBytes = budget->bytesRead - 100; // the last reads are the file's data
    EXPECT_EQ(imageErrorText([&] { extractISO(dir / "img.iso", dir / "out", sink, failingOpener(budget)); }),
              "Cannot read the data of file \"d/big\" from image " + (dir / "img.iso") + ": injected read failure")
        << "a short read was reported as success";
    EXPECT_EQ(budget->openStreams, 0);
    // Compared inside EXPECT_TRUE so that a mismatch does not print 70000 characters twice.
    EXPECT_TRUE(readFile(dir / "out/d/big") == std::string(70000, 'b')) << "the earlier file was damaged";
    // A default-made directory iterator is the end, so the distance is the number of entries in d:
    // big alone gives 1, and any leftover beside it would give 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "out/d"), {}), 1) << "a temporary file was left";
}

} // namespace
} // namespace diskorra
