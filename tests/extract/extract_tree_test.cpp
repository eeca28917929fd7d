// Extraction recreates exactly the tree that went into an image: both table
// layouts, full-disc images, names, attributes, and an existing target.
#include "host/file_stream.hpp"
#include "extract/extract_iso.hpp"
#include "image/format.hpp"
#include "image/image_error.hpp"
#include "support/host_reasons.hpp"
#include "support/image_errors.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace diskorra {
namespace {

using namespace test;

// Files that straddle copy chunks and sectors, nested and empty directories, many
// entries (the tree layout then spreads a table over several sectors).
std::vector<Node> sampleTree() {
    std::vector<Node> many;
    // File i holds i * 37 bytes, from 0 up to 149 * 37 = 5513, so apart from the empty first one
    // no size is a multiple of 2048. The second argument differs for each file, as does the name,
    // to keep the entries distinguishable.
    for (int i = 0; i < 150; ++i) many.push_back(fileNode("file_" + std::to_string(i) + "_with_a_longer_name.dat", patternBytes(std::size_t(i * 37), unsigned(i))));
    return {
        fileNode("default.xbe", patternBytes(3 * 16384 + 1000, 1)),
        fileNode("empty.txt", ""),
        fileNode("chunk.bin", patternBytes(16384, 2)),
        dirNode("media", {fileNode("intro.wmv", patternBytes(2048, 3)), dirNode("deep", {dirNode("deeper", {fileNode("x", "x")})}),
                          dirNode("nothing", {})}),
        dirNode("many", std::move(many)),
        dirNode("Z", {fileNode("a", "lower-case sorts after upper-case in bytes")}),
    };
}

struct LayoutCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    Layout layout;
    // Passed to writeTo as the place of the image within the file: 0 for a plain image, a game
    // partition's offset for a full disc.
    std::int64_t partition;
};

// Carries no state of its own; it exists so that TEST_P can read the current LayoutCase through
// GetParam().
class ExtractTree : public ::testing::TestWithParam<LayoutCase> {};

// A round trip: the tree is made into an image, extracted, read back and compared. The image lies
// beside "out" and not in it, or readTree would return img.iso as part of the result.
TEST_P(ExtractTree, ReproducesTheTreeFileByFile) {
    TempDir dir;
    std::vector<Node> tree = sampleTree();
    makeImage(tree, GetParam().layout).writeTo(dir / "img.iso", GetParam().partition);
    makeDirs(dir / "out");
    NullReportSink sink;
    ASSERT_NO_THROW(extractISO(dir / "img.iso", dir / "out", sink));
    EXPECT_EQ(readTree(dir / "out"), normalised(tree));
}

// Two table layouts times two positions. The lambda names each run after its case, where
// googletest would otherwise number them.
INSTANTIATE_TEST_SUITE_P(Layouts, ExtractTree,
                         ::testing::Values(LayoutCase{"Chain", Layout::Chain, 0}, LayoutCase{"Tree", Layout::Tree, 0},
                                           LayoutCase{"FullDiscChain", Layout::Chain, 0x18300000},
                                           LayoutCase{"FullDiscTree", Layout::Tree, 0x18300000}),
                         [](const auto& info) { return std::string(info.param.name); });

// The offsets come from the format's own list, so one added there is tested without a change here.
// Each pass has its own TempDir, and a failure prints the offset it belongs to.
TEST(ExtractFullDisc, FindsTheGamePartitionAtEveryKnownOffset) {
    for (std::int64_t partition : format::kGamePartitionOffsets) {
        TempDir dir;
        std::vector<Node> tree{dirNode("d", {fileNode("f", patternBytes(5000, 9))})};
        makeImage(tree).writeTo(dir / "disc.iso", partition);
        makeDirs(dir / "out");
        NullReportSink sink;
        ASSERT_NO_THROW(extractISO(dir / "disc.iso", dir / "out", sink)) << partition;
        EXPECT_EQ(readTree(dir / "out"), normalised(tree)) << partition;
    }
}

// 0x80 and 0x96 tell Windows-1252 from Latin-1: they must become U+20AC (E2 82 AC) and U+2013 (E2
// 80 93), not control characters. 0x81 has no character assigned and is expected as U+0081, in
// UTF-8 C2 81. When changing these literals, mind that a hex escape also swallows any following
// letter from a to f.
TEST(ExtractNames, Windows1252NamesBecomeUtf8) {
    TempDir dir;
    std::vector<Node> tree{dirNode("Caf\xE9", {fileNode("\x80uro \x96 na\xEFve.txt", "x")}), fileNode("\x81", "undefined byte")};
    makeImage(tree).writeTo(dir / "img.iso");
    NullReportSink sink;
    ASSERT_NO_THROW(extractISO(dir / "img.iso", dir.path(), sink));
    EXPECT_EQ(readFile(dir / "Caf\xC3\xA9/\xE2\x82\xACuro \xE2\x80\x93 na\xC3\xAFve.txt"), "x");
    EXPECT_EQ(readFile(dir / "\xC2\x81"), "undefined byte");
}

TEST(ExtractNames, UnusableNamesAreSkippedAndNothingLeavesTheTarget) {
    // The length 5 is needed for the last name: without it the string would end at the zero byte
    // and be the usable name "nul".
    const std::string bad[] = {".", "..", "a\\b", "a/b", "c:", std::string("nul\0x", 5)};
    for (const std::string& name : bad) {
        for (bool directory : {false, true}) {
            SCOPED_TRACE(name + (directory ? " (directory)" : " (file)"));
            TempDir dir;
            Node odd = directory ? dirNode(name, {fileNode("escaped", "!")}) : fileNode(name, "odd");
            makeImage({fileNode("before", "1"), odd, fileNode("after", "2")}).writeTo(dir / "img.iso");
            // The target sits one level down, in "a", so that something written through ".." would
            // land in "a", where the last check finds it.
            std::string target = dir / "a/out";
            makeDirs(target);
            NullReportSink sink;
            ASSERT_NO_THROW(extractISO(dir / "img.iso", target, sink));
            EXPECT_EQ(readTree(target), normalised({fileNode("before", "1"), fileNode("after", "2")}));
            // "a" must hold "out" and nothing else, so no entry was placed beside the target.
            EXPECT_EQ(readTree(dir / "a"), (std::vector<Node>{dirNode("out", readTree(target))}));
        }
    }
}

// No writer makes an entry without a name: it is a damaged table, not a name to skip.
TEST(ExtractNames, AnEntryWithoutANameIsCorruptAndNothingIsWritten) {
    for (bool directory : {false, true}) {
        SCOPED_TRACE(directory ? "directory" : "file");
        TempDir dir;
        Node odd = directory ? dirNode("", {fileNode("escaped", "!")}) : fileNode("", "odd");
        makeImage({fileNode("before", "1"), odd, fileNode("after", "2")}).writeTo(dir / "img.iso");
        makeDirs(dir / "out");
        NullReportSink sink;
        expectImageError([&] { extractISO(dir / "img.iso", dir / "out", sink); }, "has no name");
        // Even "before", a sound entry, must be absent: the error has to come ahead of the first
        // write.
        EXPECT_TRUE(readTree(dir / "out").empty());
    }
}

#ifndef _WIN32
// Looks at the mode bits and not at what the caller may do, so the answer is the same for root.
// One write bit of the three is enough; a path that cannot be examined counts as not writable.
bool writable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

TEST(PosixExtractAttributes, ReadOnlyFilesLoseWriteBitsDirectoriesKeepThem) {
    struct Case {
        std::uint8_t attributes;
        bool directory;
        bool writable;
    };
    // Bit 0x01 decides for files: 0x21 has it and loses the write bits, 0x20 and 0x80 lack it and
    // keep them. Directories 0x11 and 0x17 have it too, yet stay writable.
    const Case cases[] = {
        {0x20, false, true}, {0x01, false, false}, {0x21, false, false}, {0x80, false, true},
        {0x10, true, true},  {0x11, true, true},   {0x17, true, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // A read-only directory still gets its contents: its bit is not applied on POSIX.
        Node n = c.directory ? dirNode("n", {fileNode("inside", "i")}, c.attributes) : fileNode("n", "data", c.attributes);
        makeImage({n}).writeTo(dir / "img.iso");
        NullReportSink sink;
        ASSERT_NO_THROW(extractISO(dir / "img.iso", dir.path(), sink));
        EXPECT_EQ(writable(dir / "n"), c.writable) << int(c.attributes);
        if (c.directory) {
            EXPECT_EQ(readFile(dir / "n/inside"), "i");
        }
    }
}
#endif

// The old contents are longer than the new on purpose: writing "new" over the old text without
// shortening it would leave "newolder and longer text". "g" shows that an empty entry still
// replaces a file, and "d/other", which the image lacks, that a reused directory is not cleared.
TEST(ExtractTarget, ExistingFilesAreReplacedAndDirectoriesReused) {
    TempDir dir;
    makeImage({dirNode("d", {fileNode("f", "new")}), fileNode("g", "")}).writeTo(dir / "img.iso");
    makeDirs(dir / "d");
    writeFile(dir / "d/f", "an older and longer text");
    writeFile(dir / "d/other", "kept");
    writeFile(dir / "g", "emptied");
    NullReportSink sink;
    ASSERT_NO_THROW(extractISO(dir / "img.iso", dir.path(), sink));
    EXPECT_EQ(readFile(dir / "d/f"), "new");
    EXPECT_EQ(readFile(dir / "d/other"), "kept");
    EXPECT_EQ(readFile(dir / "g"), "");
    // A second extraction over the first one gives the same tree again.
    ASSERT_NO_THROW(extractISO(dir / "img.iso", dir.path(), sink));
    EXPECT_EQ(readFile(dir / "d/f"), "new");
}

TEST(ExtractTarget, EmptyDirectoriesOfBothLayoutsAndAnEmptyRoot) {
    for (Layout layout : {Layout::Chain, Layout::Tree}) {
        TempDir dir;
        makeImage({dirNode("e", {}), dirNode("f", {dirNode("g", {})})}, layout).writeTo(dir / "img.iso");
        makeImage({}, layout).writeTo(dir / "none.iso");
        makeDirs(dir / "out");
        makeDirs(dir / "none");
        NullReportSink sink;
        ASSERT_NO_THROW(extractISO(dir / "img.iso", dir / "out", sink));
        ASSERT_NO_THROW(extractISO(dir / "none.iso", dir / "none", sink));
        EXPECT_EQ(readTree(dir / "out"), normalised({dirNode("e", {}), dirNode("f", {dirNode("g", {})})}));
        EXPECT_TRUE(readTree(dir / "none").empty());
    }
}

// The whole message is compared, path included, and the file in the way must survive with its
// contents.
TEST(ExtractTarget, DirectoryBlockedByAFileIsAnError) {
    TempDir dir;
    makeImage({dirNode("d", {})}).writeTo(dir / "img.iso");
    writeFile(dir / "d", "a file in the way");
    NullReportSink sink;
    EXPECT_EQ(imageErrorText([&] { extractISO(dir / "img.iso", dir.path(), sink); }),
              "Cannot create directory " + (dir / "d"))
        << "a directory that could not be made was reported as extracted";
    EXPECT_EQ(readFile(dir / "d"), "a file in the way");
}

// Either field being zero is enough, so each is zeroed alone in the finished image before it is
// written out. "inside" is then not extracted, but "f" beside the directory still is.
TEST(ExtractTarget, DirectoryWithSectorOrSizeZeroIsCreatedButNotWalked) {
    for (std::int64_t field : {format::kEntryStartSector, format::kEntrySize}) {
        TempDir dir;
        MadeImage m = makeImage({dirNode("d", {fileNode("inside", "i")}), fileNode("f", "1")});
        m.putU32(m.field("d", field), 0);
        m.writeTo(dir / "img.iso");
        makeDirs(dir / "out");
        NullReportSink sink;
        ASSERT_NO_THROW(extractISO(dir / "img.iso", dir / "out", sink));
        EXPECT_EQ(readTree(dir / "out"), normalised({dirNode("d", {}), fileNode("f", "1")})) << field;
    }
}

TEST(ExtractTarget, NestingUpToTheLimitExtracts) {
    TempDir dir;
    // 128 directories below the root, the deepest that is accepted.
    Node n = fileNode("leaf", "deep");
    // Builds from the inside out, each pass wrapping the tree so far in one more "d". The path
    // gains 128 * 2 = 256 characters plus "/leaf", which already exceeds the 260 of Windows'
    // MAX_PATH.
    for (int i = 0; i < 128; ++i) n = dirNode("d", {n});
    makeImage({n}).writeTo(dir / "img.iso");
    NullReportSink sink;
    ASSERT_NO_THROW(extractISO(dir / "img.iso", dir.path(), sink));
    std::string leaf = dir.path();
    for (int i = 0; i < 128; ++i) leaf += "/d";
    EXPECT_EQ(readFile(leaf + "/leaf"), "deep");
}

// Opening the image for writing serves as the probe for a handle left behind. The stream it
// returns is dropped at the end of the statement, so the probe itself does not block the
// extraction that follows.
TEST(ExtractTarget, ImageIsReleasedOnSuccessAndOnFailure) {
    TempDir dir;
    makeImage({fileNode("f", "1")}).writeTo(dir / "img.iso");
    NullReportSink sink;
    ASSERT_NO_THROW(extractISO(dir / "img.iso", dir.path(), sink));
    EXPECT_NO_THROW(openFileStream(dir / "img.iso", OpenMode::Write));
    // "missing" is never created: extraction expects its target to exist and does not make it.
    const std::string failure = "Cannot open directory " + (dir / "missing");
    if (const auto e = expectImageError([&] { extractISO(dir / "img.iso", dir / "missing", sink); }, failure)) {
        EXPECT_EQ(std::string(e->what()), failure);
        EXPECT_EQ(e->reason(), hostReason(HostFailure::NoSuchFile));
    }
    EXPECT_NO_THROW(openFileStream(dir / "img.iso", OpenMode::Write));
    // An image a writer holds cannot be opened.
    auto held = openFileStream(dir / "img.iso", OpenMode::Write);
    // The stream must stay alive in a variable across this call; as a temporary it would already
    // have let go of the image.
    EXPECT_EQ(imageErrorText([&] { extractISO(dir / "img.iso", dir.path(), sink); }),
              "Cannot open file " + (dir / "img.iso"))
        << "a held image was opened";
}

} // namespace
} // namespace diskorra
