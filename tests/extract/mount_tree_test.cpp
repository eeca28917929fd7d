// The tree a mount shows, read through the checked walk, and reads of file
// data at any offset through the block cache, on every kind of image.
#include "extract/mount_tree.hpp"
#include "host/file_stream.hpp"
#include "image/open_image.hpp"
#include "support/cancelling_sink.hpp"
#include "support/image_kinds.hpp"
#include "support/mount_fixture.hpp"

#include <gtest/gtest.h>

namespace diskorra::test {
namespace {

TEST(MountTree, FindsEveryNodeByItsPath) {
    MadeImage made = makeImage(mountTree(), Layout::Tree);
    TempDir temp;
    made.writeTo(temp / "g.iso");
    WalkedImage image(temp / "g.iso", fileStreamOpener());
    NullReportSink sink;
    MountTree tree(image, sink);
    const struct {
        const char* path;
        bool exists;
        bool directory;
        std::uint64_t size;
    } cases[] = {
        {"/", true, true, 0},
        {"", true, true, 0},
        {"/Media", true, true, 0},
        {"/Media/", true, true, 0},
        {"/Media/large.bin", true, false, mountLargeData().size()},
        {"/caf\xC3\xA9.txt", true, false, 6},
        {"/zero.dat", true, false, 0},
        {"/media", false, false, 0}, // names are shown as stored, and looked up as shown
        {"/Media/nothing", false, false, 0},
        {"/zero.dat/x", false, false, 0},
    };
    for (const auto& c : cases) {
        const MountNode* node = tree.find(c.path);
        ASSERT_EQ(node != nullptr, c.exists) << c.path;
        if (!node) continue;
        EXPECT_EQ(node->directory, c.directory) << c.path;
        EXPECT_EQ(node->size, c.size) << c.path;
    }
    EXPECT_EQ(tree.root().children.size(), 4u);
}

TEST(MountTree, ReadsAtAnyOffsetAcrossBlocksOfEveryKind) {
    MadeImage made = makeImage(mountTree());
    for (const ImageKind& kind : imageKinds()) {
        TempDir temp;
        WalkedImage image(kind.write(made, temp.path()), fileStreamOpener());
        NullReportSink sink;
        MountTree tree(image, sink);
        const MountNode* large = tree.find("/Media/large.bin");
        ASSERT_NE(large, nullptr);
        // Blocks of an odd size, and few of them, so reads straddle blocks and the cache evicts.
        CachedReader reader(*image.opened().stream, 3001, 4);
        const std::uint64_t offsets[] = {0, 1, 3000, 3001, 2'000'001, mountLargeData().size() - 10, mountLargeData().size()};
        for (std::uint64_t offset : offsets) {
            std::string got(20'000, '\0');
            std::size_t n = reader.read(*large, offset, got.data(), got.size());
            got.resize(n);
            EXPECT_EQ(got, mountLargeData().substr(offset, 20'000)) << kind.name << " at " << offset;
        }
    }
}

TEST(MountTree, ACachedBlockIsNotReadAgain) {
    TempDir temp;
    makeImage(mountTree()).writeTo(temp / "g.iso");
    WalkedImage image(temp / "g.iso", fileStreamOpener());
    NullReportSink sink;
    MountTree tree(image, sink);
    const MountNode* large = tree.find("/Media/large.bin");
    ASSERT_NE(large, nullptr);
    CachedReader reader(*image.opened().stream, 4096, 2);
    char byte = 0;
    reader.read(*large, 100, &byte, 1);
    const std::uint64_t afterFirst = reader.blockReads();
    reader.read(*large, 101, &byte, 1);
    EXPECT_EQ(reader.blockReads(), afterFirst) << "same block";
    reader.read(*large, 100'000, &byte, 1);
    reader.read(*large, 200'000, &byte, 1); // a third block: the first is evicted
    reader.read(*large, 100, &byte, 1);
    EXPECT_EQ(reader.blockReads(), afterFirst + 3);
    EXPECT_EQ(byte, mountLargeData()[100]);
}

// The tree is read before anything is mounted: a stop asked at any of the
// seven entries ends the walk there; asked at none, the whole tree is read.
TEST(MountTree, StopsBetweenEntriesWhenTheSinkAsks) {
    TempDir temp;
    makeImage(mountTree()).writeTo(temp / "g.iso");
    long stopAt = 0;
    for (;; ++stopAt) {
        SCOPED_TRACE("stopped at question " + std::to_string(stopAt));
        WalkedImage image(temp / "g.iso", fileStreamOpener());
        CancellingSink sink(stopAt);
        try {
            MountTree tree(image, sink);
            EXPECT_NE(tree.find("/Media/large.bin"), nullptr);
        } catch (const OperationCancelled&) {
            continue;
        }
        break;
    }
    EXPECT_EQ(stopAt, 7) << "a question at each entry";
}

} // namespace
} // namespace diskorra::test
