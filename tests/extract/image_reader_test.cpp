// Listing and inspecting images: every entry once, a directory before its
// contents, and the volume descriptor's facts, for plain and full-disc images.
#include "extract/image_reader.hpp"
#include "host/file_stream.hpp"
#include "image/image_error.hpp"
#include "support/image_errors.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace diskorra {
namespace {

using namespace test;

// The image opened as a verb opens it.
WalkedImage opened(const std::string& path) { return WalkedImage(path, fileStreamOpener()); }

// Formats each entry as path, a slash for a directory, size and attributes in decimal, so one
// string comparison checks every field along with the order: attributes 0x21 on a two-byte file b
// read "b 2 33".
std::vector<std::string> listing(const std::string& path) {
    std::vector<std::string> lines;
    WalkedImage image = opened(path);
    listImage(image, [&lines](const ListedEntry& e) {
        lines.push_back(e.path + (e.isDirectory ? "/ " : " ") + std::to_string(e.size) + " " + std::to_string(e.attributes));
    });
    return lines;
}

TEST(ImageReader, ListsEveryEntryOnceDirectoriesFirst) {
    // Attributes differ from the default only on b, and the directory name is given in CP1252
    // bytes: E9 and E0 must come back as the UTF-8 pairs C3 A9 and C3 A0.
    std::vector<Node> tree{fileNode("b", "bb", 0x21), dirNode("D\xE9j\xE0", {fileNode("x", "xxx"), dirNode("e", {})}),
                           fileNode("a", "")};
    TempDir dir;
    // The same nodes under both layouts differ in order and in directory sizes. In a chain the
    // directory's two entries take 14 bytes plus a one-letter name, padded to 16 each, hence 32,
    // and the empty one has size 0.
    makeImage(tree, Layout::Chain).writeTo(dir / "chain.iso");
    makeImage(tree, Layout::Tree).writeTo(dir / "tree.iso");
    // Chain tables list in table order.
    EXPECT_EQ(listing(dir / "chain.iso"),
              (std::vector<std::string>{"b 2 33", "D\xC3\xA9j\xC3\xA0/ 32 16", "D\xC3\xA9j\xC3\xA0/x 3 32",
                                        "D\xC3\xA9j\xC3\xA0/e/ 0 16", "a 0 32"}));
    // Tree tables list in their sorted order; the empty directory's table is one sector.
    EXPECT_EQ(listing(dir / "tree.iso"),
              (std::vector<std::string>{"a 0 32", "b 2 33", "D\xC3\xA9j\xC3\xA0/ 2048 16", "D\xC3\xA9j\xC3\xA0/e/ 2048 16",
                                        "D\xC3\xA9j\xC3\xA0/x 3 32"}));
}

TEST(ImageReader, InfoOfPlainAndFullDiscImages) {
    for (std::int64_t partition : {std::int64_t(0), std::int64_t(0x18300000)}) {
        TempDir dir;
        MadeImage m = makeImage({fileNode("f", std::string(5000, 'f'))}, Layout::Chain, 0x01D9A1B2C3D4E5F6ull);
        m.writeTo(dir / "img.iso", partition);
        WalkedImage image = opened(dir / "img.iso");
        ImageInfo info = readImageInfo(image);
        EXPECT_EQ(info.partitionOffset, partition);
        // The same sector is expected at both partition offsets, so it counts from the start of
        // the partition, not of the file.
        EXPECT_EQ(info.rootSector, 264u);
        EXPECT_EQ(info.rootSize, 16u);
        EXPECT_EQ(info.fileTime, 0x01D9A1B2C3D4E5F6ull);
        // The size covers the whole file, including whatever lies before the partition.
        EXPECT_EQ(info.imageSize, partition + std::int64_t(m.bytes.size()));
        // The listing gives the exact 5000 bytes, not the three sectors they occupy.
        EXPECT_EQ(listing(dir / "img.iso"), std::vector<std::string>{"f 5000 32"});
    }
}

TEST(ImageReader, FileThatIsNoImageIsAnErrorNamingIt) {
    TempDir dir;
    writeFile(dir / "plain.txt", std::string(0x20000, 'x'));
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE("call " + std::to_string(call));
        // Opening is part of the lambda, so the error may come from the constructor or from the
        // call after it. The null callback is not reached, as the failure comes before any entry.
        const auto read = [&] {
            WalkedImage image = opened(dir / "plain.txt");
            if (call == 0) readImageInfo(image);
            else listImage(image, nullptr);
        };
        if (const auto e = expectImageError(read, ErrorKind::NotAnImage, dir / "plain.txt")) {
            EXPECT_NE(std::string(e->what()).find("Not an Xbox image"), std::string::npos) << e->what();
        }
    }
    // Here opening alone must throw, with no read or listing after it.
    EXPECT_THROW(opened(dir / "missing.iso"), ImageError);
}

} // namespace
} // namespace diskorra
