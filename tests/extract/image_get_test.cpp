// Getting named entries out of an image: stopping at any question leaves no
// temporary file and no half-written file; one file's data handed over whole.
#include "extract/image_get.hpp"
#include "support/cancelling_sink.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace diskorra::test {
namespace {

const std::vector<Node>& getTree() {
    static const std::vector<Node> root = {
        fileNode("a.txt", "alpha"), fileNode("big", std::string(3 * 1024 * 1024, 'b')),
        dirNode("sub", {fileNode("c.txt", "gamma"), dirNode("empty", {})}), fileNode("left.txt", "not named")};
    return root;
}

bool holdsTemporaryFile(const std::string& dir) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.path().filename().string().ends_with(".part")) return true;
    return false;
}

// Stops the run at the first, second, ... question until one completes.
TEST(ImageGet, StoppingAtAnyQuestionLeavesNoTemporaryOrHalfWrittenFile) {
    TempDir dir;
    makeImage(getTree()).writeTo(dir / "img.iso");
    makeDirs(dir / "target");
    writeFile(dir / "target/big", "an earlier file");
    long stopAt = 0;
    TreeWritten written;
    for (;; ++stopAt) {
        SCOPED_TRACE("stopped at question " + std::to_string(stopAt));
        CancellingSink sink(stopAt);
        try {
            SourceImage image(dir / "img.iso");
            ImageGet get(image, {"BIG", "sub"}, sink);
            written = get.copyInto(dir / "target");
        } catch (const OperationCancelled&) {
            EXPECT_FALSE(holdsTemporaryFile(dir / "target"));
            const std::string big = readFile(dir / "target/big");
            EXPECT_TRUE(big == "an earlier file" || big == getTree()[1].data) << "a half-written file took its place";
            continue;
        }
        break;
    }
    EXPECT_GT(stopAt, 8) << "both walks ask at every entry, the copy at every block";
    EXPECT_EQ(readTree(dir / "target"), normalised({getTree()[1], getTree()[2]}));
    // What the whole run says it wrote: big and sub/c.txt, in sub and sub/empty.
    EXPECT_EQ(written.files, 2);
    EXPECT_EQ(written.bytes, std::int64_t(getTree()[1].data.size() + getTree()[2].children[0].data.size()));
    EXPECT_EQ(written.directories, 2);
}

TEST(ImageGet, HandsOverTheNamedFileBlockByBlockAndStopsWhenAsked) {
    TempDir dir;
    makeImage(getTree()).writeTo(dir / "img.iso");
    {
        NullReportSink sink;
        SourceImage image(dir / "img.iso");
        ImageGet get(image, {"Big"}, sink);
        ASSERT_TRUE(get.namesAFile());
        std::string got;
        std::size_t blocks = 0;
        get.readFile([&](const unsigned char* data, std::size_t n) {
            got.append(reinterpret_cast<const char*>(data), n);
            ++blocks;
        });
        EXPECT_EQ(got, getTree()[1].data);
        EXPECT_EQ(blocks, 3u) << "1 MiB at a time";
    }

    // The first walk asks at each of the six entries, reading asks after each block.
    CancellingSink stopping(6 + 1);
    SourceImage image(dir / "img.iso");
    ImageGet stopped(image, {"big"}, stopping);
    std::size_t handed = 0;
    EXPECT_THROW(stopped.readFile([&](const unsigned char*, std::size_t n) { handed += n; }), OperationCancelled);
    EXPECT_EQ(handed, 2u << 20) << "stops at the next block";
}

} // namespace
} // namespace diskorra::test
