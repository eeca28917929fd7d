// Every kind of image a user keeps is read alike: extraction reproduces the
// tree from a plain, a full-disc, a split, a CCI, a split CCI, a CSO and a
// split CSO image of it, listing gives the same entries, and info says what
// the image is stored in.
#include "extract/extract_iso.hpp"
#include "extract/image_reader.hpp"
#include "host/file_stream.hpp"
#include "image/image_error.hpp"
#include "support/container_writer.hpp"
#include "support/image_errors.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace diskorra {
namespace {

using namespace test;

// Text over several 1 MiB blocks, which a container's reader decodes ahead.
std::string longText(std::size_t n) {
    std::string text;
    for (std::size_t line = 0; text.size() < n; ++line) text += "line " + std::to_string(line) + " of the long text\n";
    text.resize(n);
    return text;
}

// Files over several copy chunks, blocks and sectors, text that compresses, nested and empty directories.
std::vector<Node> sampleTree() {
    return {
        fileNode("default.xbe", patternBytes(3 * 16384 + 1000, 1)),
        fileNode("long.txt", longText(2 * 1024 * 1024 + 5000)),
        fileNode("readme.txt", std::string(9000, 't')),
        fileNode("empty.txt", ""),
        dirNode("media", {fileNode("intro.wmv", patternBytes(70000, 3)), dirNode("deep", {fileNode("x", "x")}),
                          dirNode("nothing", {})}),
    };
}

struct KindCase {
    const char* name;
    // Writes the stored form of image into dir; returns the path to open and the parts written.
    std::function<std::pair<std::string, std::vector<std::string>>(const std::string& dir, const std::string& image)> write;
    ContainerKind kind;
};

std::pair<std::string, std::vector<std::string>> single(const std::string& dir, const std::string& name,
                                                        const std::string& bytes) {
    writeFile(dir + "/" + name, bytes);
    return {dir + "/" + name, {bytes}};
}

std::pair<std::string, std::vector<std::string>> parts(const std::string& dir, const std::string& open,
                                                       const std::string& ext, std::vector<std::string> bytes) {
    writeParts(dir, "game", ext, bytes);
    return {dir + "/" + open, std::move(bytes)};
}

const KindCase kKinds[] = {
    {"plain", [](const std::string& d, const std::string& i) { return single(d, "game.iso", i); }, ContainerKind::Plain},
    {"split_opened_by_its_set_name",
     [](const std::string& d, const std::string& i) { return parts(d, "game.iso", "iso", splitBytes(i, 0x20000)); },
     ContainerKind::Plain},
    {"split_opened_by_a_middle_part",
     [](const std::string& d, const std::string& i) { return parts(d, "game.2.iso", "iso", splitBytes(i, 0x20000)); },
     ContainerKind::Plain},
    {"cci", [](const std::string& d, const std::string& i) { return single(d, "game.cci", makeCci(i)); }, ContainerKind::Cci},
    {"cci_named_iso", [](const std::string& d, const std::string& i) { return single(d, "game.iso", makeCci(i)); },
     ContainerKind::Cci},
    {"split_cci",
     [](const std::string& d, const std::string& i) { return parts(d, "game.1.cci", "cci", makeSplitCci(i, 100)); },
     ContainerKind::Cci},
    {"cso", [](const std::string& d, const std::string& i) { return single(d, "game.cso", makeCso(i)); }, ContainerKind::Cso},
    {"split_cso",
     [](const std::string& d, const std::string& i) { return parts(d, "game.cso", "cso", makeSplitCso(i, 8000)); },
     ContainerKind::Cso},
};

class ImageKinds : public ::testing::TestWithParam<KindCase> {};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> listing(const std::string& path) {
    std::vector<std::string> lines;
    WalkedImage image(path, fileStreamOpener());
    listImage(image, [&](const ListedEntry& e) { lines.push_back(e.path + " " + std::to_string(e.size)); });
    return lines;
}

TEST_P(ImageKinds, ExtractListAndInfoReadTheSameImage) {
    TempDir dir;
    const std::vector<Node> tree = sampleTree();
    const MadeImage made = makeImage(tree);
    made.writeTo(dir / "reference.iso");
    makeDirs(dir / "stored");
    auto [path, stored] = GetParam().write(dir / "stored", made.bytes);
    if (std::string(GetParam().name).starts_with("split")) {
        ASSERT_GT(stored.size(), 2u) << "the set must have a middle part";
    }

    makeDirs(dir / "out");
    NullReportSink sink;
    ASSERT_NO_THROW(extractISO(path, dir / "out", sink));
    EXPECT_EQ(readTree(dir / "out"), normalised(tree));
    EXPECT_EQ(listing(path), listing(dir / "reference.iso"));

    WalkedImage opened(path, fileStreamOpener());
    ImageInfo info = readImageInfo(opened);
    EXPECT_EQ(info.imageSize, std::int64_t(made.bytes.size()));
    EXPECT_EQ(info.rootSector, 264u);
    EXPECT_EQ(info.container.kind, GetParam().kind);
    EXPECT_EQ(info.container.parts, int(stored.size()));
    std::int64_t storedSize = 0;
    for (const std::string& part : stored) storedSize += std::int64_t(part.size());
    EXPECT_EQ(info.container.storedSize, storedSize);
}

INSTANTIATE_TEST_SUITE_P(Stored, ImageKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageKinds, FullDiscImageInAContainer) {
    TempDir dir;
    const std::vector<Node> tree = sampleTree();
    makeImage(tree).writeTo(dir / "disc.iso", 0x2080000);
    writeFile(dir / "disc.cci", makeCci(readFile(dir / "disc.iso")));
    makeDirs(dir / "out");
    NullReportSink sink;
    ASSERT_NO_THROW(extractISO(dir / "disc.cci", dir / "out", sink));
    EXPECT_EQ(readTree(dir / "out"), normalised(tree));
    WalkedImage disc(dir / "disc.cci", fileStreamOpener());
    EXPECT_EQ(readImageInfo(disc).partitionOffset, 0x2080000);
}

// A record that cannot be decoded in a block read ahead ends the extraction as
// one read in turn does, and the file it belongs to is not left behind.
TEST(ImageKinds, CorruptRecordInALaterBlockEndsTheExtractionLeavingNoFile) {
    TempDir dir;
    const std::size_t size = 3 * 1024 * 1024;
    const std::string image = makeImage({fileNode("long.txt", longText(size))}).bytes;
    const std::size_t at = image.find(longText(size).substr(2 * 1024 * 1024, 64)); // in the file's third MiB
    ASSERT_NE(at, std::string::npos);
    for (const bool cso : {false, true}) {
        SCOPED_TRACE(cso ? "cso" : "cci");
        std::string stored = cso ? makeCso(image) : makeCci(image);
        // The sector's LZ4 block is found by its compressed bytes: the same text sector compressed alone.
        std::string sector = image.substr(at / 2048 * 2048, 2048);
        const std::string other = cso ? makeCso(sector) : makeCci(sector);
        const std::string block = other.substr(cso ? 24 + 8 + 4 : 32 + 1, 40); // a piece of that one record
        const std::size_t found = stored.find(block);
        ASSERT_NE(found, std::string::npos);
        for (std::size_t i = found; i < found + 40; ++i) stored[i] = char(0xFF);
        const std::string path = dir / (cso ? "bad.cso" : "bad.cci");
        writeFile(path, stored);
        const std::string out = dir / (cso ? "out-cso" : "out-cci");
        makeDirs(out);
        NullReportSink sink;
        if (const auto e = expectImageError([&] { extractISO(path, out, sink); }, "Corrupt image " + path + ": ")) {
            EXPECT_EQ(std::string(e->what()).rfind("Corrupt image " + path + ": ", 0), 0u) << e->what();
        }
        EXPECT_TRUE(readTree(out).empty()) << "a half-written file was left";
    }
}

TEST(ImageKinds, CorruptContainerEndsTheExtractionNamingTheImage) {
    TempDir dir;
    std::string cci = makeCci(makeImage(sampleTree()).bytes);
    // The data records start at byte 32; a record's LZ4 block turned to noise cannot decode to a sector.
    std::string damaged = cci;
    for (std::size_t i = 40; i < cci.size() / 2; ++i) damaged[i] = char(0xFF);
    writeFile(dir / "bad.cci", damaged);
    makeDirs(dir / "out");
    NullReportSink sink;
    const std::string corrupt = "Corrupt image " + (dir / "bad.cci") + ": ";
    if (const auto e = expectImageError([&] { extractISO(dir / "bad.cci", dir / "out", sink); }, corrupt)) {
        EXPECT_EQ(std::string(e->what()).rfind(corrupt, 0), 0u) << e->what();
    }
}

} // namespace
} // namespace diskorra
