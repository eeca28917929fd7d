// Extraction into a target that already holds things: two entries that land
// on one file end the extraction naming both; stopping at any block leaves no
// temporary file.
#include "extract/extract_iso.hpp"
#include "image/image_error.hpp"
#include "support/cancelling_sink.hpp"
#include "support/image_errors.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace diskorra::test {
namespace {

namespace stdfs = std::filesystem;

// Paths of everything under dir whose name marks it as a temporary file.
std::vector<std::string> temporaryFiles(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& entry : stdfs::recursive_directory_iterator(dir))
        if (entry.path().filename().string().ends_with(".part")) found.push_back(entry.path().string());
    return found;
}

TEST(ExtractTargetSafety, DuplicateNamesEndTheExtractionNamingThem) {
    struct Case {
        const char* what;
        std::vector<Node> root;
        std::string mentions;
        std::string survivor; // content the first of the two left, "" for directories
    };
    const Case cases[] = {
        {"two files", {fileNode("x", "first"), fileNode("x", "second")}, "\"x\" twice", "first"},
        {"two directories", {dirNode("d", {fileNode("one", "1")}), dirNode("d", {fileNode("two", "2")})}, "\"d\" twice", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        makeDirs(dir / "target");
        makeImage(c.root).writeTo(dir / "img.iso");
        NullReportSink sink;
        expectImageError([&] { extractISO(dir / "img.iso", dir / "target", sink); }, c.mentions);
        if (!c.survivor.empty()) {
            EXPECT_EQ(readFile(dir / "target/x"), c.survivor);
        }
        EXPECT_TRUE(temporaryFiles(dir / "target").empty());
    }
}

// Stops the extraction at the first, second, ... question until one run
// completes; no stopped run leaves a temporary file, and files an earlier
// extraction wrote are whole.
TEST(ExtractTargetSafety, CancellingAtEveryBlockLeavesNoTemporaryFile) {
    TempDir dir;
    const std::vector<Node> root = {fileNode("a.txt", "alpha"), fileNode("big", std::string(3 * 1024 * 1024, 'b')),
                                    dirNode("sub", {fileNode("c.txt", "gamma"), dirNode("empty", {})})};
    makeImage(root).writeTo(dir / "img.iso");
    makeDirs(dir / "target");
    writeFile(dir / "target/big", "an earlier file");
    long stopAt = 0;
    for (;; ++stopAt) {
        SCOPED_TRACE("stopped at question " + std::to_string(stopAt));
        CancellingSink sink(stopAt);
        try {
            extractISO(dir / "img.iso", dir / "target", sink); // a run not stopped is whole
        } catch (const OperationCancelled&) {
            EXPECT_TRUE(temporaryFiles(dir / "target").empty());
            const std::string big = readFile(dir / "target/big");
            EXPECT_TRUE(big == "an earlier file" || big == root[1].data) << "a half-written file took its place";
            continue;
        }
        break;
    }
    EXPECT_GT(stopAt, 3) << "the extraction asks between its blocks";
    EXPECT_EQ(readTree(dir / "target"), normalised(root));
}

} // namespace
} // namespace diskorra::test
