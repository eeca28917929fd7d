// Build an image of a tree, extract it with the project's extractor, and find
// the same tree; and two builds in one process keep to their own trees.
#include "builder/create_iso.hpp"
#include "build_support.hpp"
#include "extract/extract_iso.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace diskorra::test {
namespace {

std::vector<Node> sizedFiles(const std::vector<std::size_t>& sizes) {
    std::vector<Node> files;
    for (std::size_t n : sizes) files.push_back(fileNode("size" + std::to_string(n), patterned(n, unsigned(n))));
    return files;
}

// Host names are UTF-8 here; writeTree takes image (Windows-1252) names.
std::vector<Node> mixedTree() {
    return {
        dirNode("nested", {dirNode("deeper", {dirNode("deepest", {fileNode("leaf", "leaf data")})}),
                           dirNode("empty inside", {}), fileNode("zero", "")}),
        dirNode("empty", {}),
        dirNode("sizes", sizedFiles({1, 2047, 2048, 2049, 16383, 16384, 16385, 327679, 327680, 327681})),
        fileNode("empty.txt", ""),
        fileNode(".hidden", "dot file"),
        dirNode(".config", {fileNode(".rc", "rc")}),
        fileNode("with space.txt", "spaced"),
        dirNode("dir with space", {fileNode("inner file", "inner")}),
        fileNode("caf\xE9.txt", "accented"),
        dirNode("\xDCn\xEF" "c\xF6" "d\xE9", {fileNode("\xDF", "sharp s"), fileNode("\x80uro", "euro")}),
    };
}

TEST(RoundTrip, ExtractedTreeEqualsTheSource) {
    TempDir dir;
    buildFromTree(dir / "out.iso", dir / "source", mixedTree());
    NullReportSink sink;
    makeDirs(dir / "target");
    ASSERT_NO_THROW(extractISO(dir / "out.iso", dir / "target", sink));
    EXPECT_EQ(readTree(dir / "target"), readTree(dir / "source"));
}

TEST(RoundTrip, TwoBuildsInOneProcessHoldOnlyTheirOwnTrees) {
    TempDir dir;
    const std::vector<Node> first = {dirNode("one", {fileNode("a", "first a"), dirNode("x", {})}), fileNode("b", "b")};
    const std::vector<Node> second = {fileNode("only", "second")};
    buildFromTree(dir / "first.iso", dir / "first", first);
    buildFromTree(dir / "second.iso", dir / "second", second);
    NullReportSink sink;
    createISO(dir / "again.iso", dir / "first", sink);

    for (const auto& [image, tree] : {std::pair{"first.iso", &first}, {"second.iso", &second}, {"again.iso", &first}}) {
        const std::string target = dir / (std::string(image) + ".out");
        makeDirs(target);
        ASSERT_NO_THROW(extractISO(dir / image, target, sink));
        EXPECT_EQ(readTree(target), normalised(*tree)) << image;
    }
}

#ifndef _WIN32
// Runs of zeros that cover whole 256 KiB pieces of the image become holes of
// the image; the data around them, and a file that ends in zeros,
// come back whole.
TEST(PosixRoundTrip, RunsOfZerosInAFileAreHolesOfTheImage) {
    constexpr std::size_t kRun = 256 * 1024;
    TempDir dir;
    {
        std::ofstream probe(dir / "probe", std::ios::binary);
        probe.seekp(16 << 20);
        probe.put('x');
    }
    struct stat st {};
    if (::stat((dir / "probe").c_str(), &st) != 0 || st.st_blocks * 512 >= (16 << 20))
        GTEST_SKIP() << "the temporary folder's file system keeps no holes";
    // Data, three runs of zeros across a 1 MiB boundary, data, a zero run
    // only half zeros, and two runs of zeros at the end.
    std::string bytes = patterned(kRun, 1) + std::string(3 * kRun, '\0') + patterned(kRun, 2) +
                        std::string(kRun / 2, '\0') + patterned(kRun / 2, 3) + std::string(2 * kRun, '\0');
    // Holes lie on the image's own 256 KiB boundaries, and the file starts on
    // some sector: wherever that is, the three runs hold two whole pieces and
    // the two at the end one (the last piece is written: it sets the image's length).
    const std::size_t holes = 2 * kRun + kRun;
    buildFromTree(dir / "out.iso", dir / "source", {fileNode("zeros", bytes), fileNode("after", "after")});
    ASSERT_EQ(::stat((dir / "out.iso").c_str(), &st), 0);
    EXPECT_LE(st.st_blocks * 512 + std::int64_t(holes), st.st_size) << "the runs of zeros take space";
    NullReportSink sink;
    makeDirs(dir / "target");
    ASSERT_NO_THROW(extractISO(dir / "out.iso", dir / "target", sink));
    EXPECT_EQ(readTree(dir / "target"), readTree(dir / "source"));
}
#endif

} // namespace
} // namespace diskorra::test
