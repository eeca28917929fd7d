// Opening images of every kind by content and by part name, reading them back
// byte for byte, and the read-only stream the walk reads through.
#include "host/file_stream.hpp"
#include "image/format.hpp"
#include "image/image_error.hpp"
#include "image/sector_source.hpp"
#include "support/container_writer.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace diskorra {
namespace {

using namespace test;

const std::string& sampleImage() {
    static const std::string bytes =
        makeImage({fileNode("default.xbe", patternBytes(40000, 1)), fileNode("empty", ""),
                   dirNode("media", {fileNode("intro.wmv", patternBytes(2048 * 3 + 5, 2))})})
            .bytes;
    return bytes;
}

std::unique_ptr<SectorSource> open(const std::string& path) { return openSectorSource(path, fileStreamOpener()); }

std::string openFailure(const std::string& path) {
    try {
        auto source = open(path);
        readAll(*source);
    } catch (const ImageError& e) {
        return e.what();
    }
    return "opened";
}

TEST(PlainSource, ReadsTheFileAsItIs) {
    TempDir dir;
    std::string path = dir / "game.iso";
    writeFile(path, sampleImage());
    auto source = open(path);
    EXPECT_EQ(source->path(), path);
    EXPECT_EQ(source->size(), std::int64_t(sampleImage().size()));
    EXPECT_EQ(readAll(*source), sampleImage());
    ContainerInfo info = source->container();
    EXPECT_EQ(info.kind, ContainerKind::Plain);
    EXPECT_EQ(info.parts, 1);
    EXPECT_EQ(info.storedSize, std::int64_t(sampleImage().size()));
    ASSERT_NE(source->plainStream(), nullptr);
    EXPECT_EQ(source->plainStream()->path(), path);

    char tail[8];
    EXPECT_EQ(source->readAt(source->size() - 3, tail, sizeof tail), 3u) << "fewer bytes only at the end";
    EXPECT_EQ(source->readAt(source->size() + 10, tail, sizeof tail), 0u);
}

TEST(PlainSource, MissingFileKeepsTheOpenersMessage) {
    TempDir dir;
    EXPECT_EQ(openFailure(dir / "none.iso"), "Cannot open file " + dir / "none.iso");
}

// A split set opens through any of its parts, or through the name it was split
// from when only the parts exist, and reads as the whole image.
TEST(SplitSource, AnyPartOrTheWholeNameOpensTheSet) {
    const std::size_t partSize = 200000; // not a whole number of sectors: parts are byte ranges
    auto parts = splitBytes(sampleImage(), partSize);
    ASSERT_EQ(parts.size(), 4u);
    for (const char* opened : {"game.1.iso", "game.3.iso", "game.4.iso", "game.iso"}) {
        SCOPED_TRACE(opened);
        TempDir dir;
        writeParts(dir.path(), "game", "iso", parts);
        auto source = open(dir / opened);
        EXPECT_EQ(source->path(), dir / opened);
        EXPECT_EQ(readAll(*source), sampleImage());
        ContainerInfo info = source->container();
        EXPECT_EQ(info.kind, ContainerKind::Plain);
        EXPECT_EQ(info.parts, 4);
        EXPECT_EQ(info.storedSize, std::int64_t(sampleImage().size()));
        EXPECT_EQ(source->plainStream(), nullptr);

        // A read across a part boundary.
        std::string across(100, '\0');
        ASSERT_EQ(source->readAt(std::int64_t(partSize) - 40, across.data(), across.size()), across.size());
        EXPECT_EQ(across, sampleImage().substr(partSize - 40, 100));
    }
}

// The loaders match a part's extension in any case, and copies over FTP or
// from FAT drives can leave parts of one set in different cases.
TEST(SplitSource, PartsWhoseExtensionsDifferInCaseAreOneSet) {
    auto parts = splitBytes(sampleImage(), 200000);
    ASSERT_EQ(parts.size(), 4u);
    const char* names[] = {"mix.1.iso", "mix.2.ISO", "mix.3.ISO", "mix.4.iso"};
    for (const char* opened : {"mix.1.iso", "mix.2.ISO", "mix.4.iso", "mix.iso", "mix.ISO"}) {
        SCOPED_TRACE(opened);
        TempDir dir;
        for (std::size_t i = 0; i < parts.size(); ++i) writeFile(dir / names[i], parts[i]);
        auto source = open(dir / opened);
        EXPECT_EQ(source->container().parts, 4);
        EXPECT_EQ(readAll(*source), sampleImage());
    }
}

TEST(SplitSource, NumberedNamesThatAreNoSetArePlainFiles) {
    struct Case {
        const char* name;
        std::vector<const char*> files;
    };
    const Case cases[] = {
        {"movie.2.iso", {"movie.2.iso"}},         // no part 1
        {"game.1.iso", {"game.1.iso"}},           // a set of one
        {"v1.05.iso", {"v1.05.iso", "v1.1.iso"}}, // a leading zero is no part number
        {"disc.0.iso", {"disc.0.iso", "disc.1.iso"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const char* f : c.files) writeFile(dir / f, f == std::string(c.name) ? sampleImage() : "other");
        auto source = open(dir / c.name);
        EXPECT_EQ(source->container().kind, ContainerKind::Plain);
        EXPECT_EQ(readAll(*source), sampleImage());
    }
}

TEST(SplitSource, MissingOrShortPartIsNamed) {
    auto parts = splitBytes(sampleImage(), 200000);
    struct Case {
        const char* name;
        const char* opened;
        int drop;        // part number left out, 0 for none
        int shorten;     // part number cut short by one byte, 0 for none
        const char* problem;
    };
    const Case cases[] = {
        {"middle part missing", "game.1.iso", 2, 0, "part %game.2.iso is missing"},
        {"middle part missing, later part opened", "game.4.iso", 3, 0, "part %game.3.iso is missing"},
        {"whole name, middle part missing", "game.iso", 2, 0, "part %game.2.iso is missing"},
        {"short middle part", "game.1.iso", 0, 2, "part %game.2.iso has 199999 bytes where part %game.1.iso has 200000"},
        {"first part longer than the middle ones", "game.1.iso", 0, 1,
         "part %game.2.iso has 200000 bytes where part %game.1.iso has 199999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto paths = writeParts(dir.path(), "game", "iso", parts);
        if (c.drop) std::filesystem::remove(paths[std::size_t(c.drop - 1)]);
        if (c.shorten) writeFile(paths[std::size_t(c.shorten - 1)], parts[std::size_t(c.shorten - 1)].substr(1));
        std::string expected = std::string("Corrupt image ") + dir / c.opened + ": " + c.problem;
        // % stands for the directory and the host's separator.
        for (std::size_t at; (at = expected.find('%')) != std::string::npos;) expected.replace(at, 1, dir / "");
        EXPECT_EQ(openFailure(dir / c.opened), expected);
    }
}

// The stream over a source: every size of read, from anywhere, gives the image's bytes.
TEST(SourceStream, ReadsMatchTheImageAtAnyPositionAndSize) {
    TempDir dir;
    writeParts(dir.path(), "game", "iso", splitBytes(sampleImage(), 100000));
    auto source = open(dir / "game.iso");
    auto stream = sourceStream(*source);
    const std::string& image = sampleImage();
    EXPECT_EQ(stream->size(), std::int64_t(image.size()));
    EXPECT_EQ(stream->path(), dir / "game.iso");

    struct Read {
        std::int64_t at;
        std::size_t n;
    };
    const std::int64_t end = std::int64_t(image.size());
    const Read reads[] = {
        {0x10000, 20},                   // the magic
        {0x10000 + 20, 4},               // a field right after it, from the same window
        {0x10000 - 2, 4},                // across a sector boundary
        {3, 1},                          // back before the window
        {99990, 20},                     // across a part boundary
        {5000, 300000},                  // larger than the window: straight through
        {2048 * 15 + 100, 5000},         // starts in a window, goes past it
        {end - 10, 10},                  // the last bytes
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.at);
        ASSERT_TRUE(stream->seek(r.at));
        std::string got(r.n, '\0');
        ASSERT_EQ(stream->read(got.data(), r.n), r.n);
        EXPECT_EQ(got, image.substr(std::size_t(r.at), r.n));
        EXPECT_EQ(stream->position(), r.at + std::int64_t(r.n));
    }

    char buffer[64];
    ASSERT_TRUE(stream->seek(end - 5));
    EXPECT_EQ(stream->read(buffer, sizeof buffer), 5u) << "fewer bytes only at the end";
    EXPECT_EQ(stream->read(buffer, sizeof buffer), 0u);
    EXPECT_FALSE(stream->seek(-1));
    EXPECT_EQ(stream->position(), end);
    EXPECT_EQ(stream->write("x", 1), 0u) << "read only";
}

} // namespace
} // namespace diskorra
