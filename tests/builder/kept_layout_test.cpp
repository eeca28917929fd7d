// The kept layout: a conversion that leaves every table and file's data at
// its source sector, zeros every other sector, and ends after the last used
// one; checked by a reader of places that shares nothing with the writer,
// over sources of several layouts and every output kind, and the overlapping
// sources it refuses.
#include "builder/convert_image.hpp"
#include "builder/create_iso.hpp"
#include "build_support.hpp"
#include "host/file_stream.hpp"
#include "image/format.hpp"
#include "image/image_error.hpp"
#include "image/sector_source.hpp"
#include "support/container_writer.hpp"
#include "support/image_errors.hpp"
#include "support/image_maker.hpp"
#include "support/image_places.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace diskorra::test {

// The tests convert made images with TableLayout::Keep and compare where tables and files lie
// before and after. A source's unused sectors are first filled with noise by fillUnusedSectors,
// then the image is written and converted to the output kinds, and expectKept compares the decoded
// output with the source through placesOf. Others damage a record to provoke a refusal, check that
// zeros become holes, or ask a build for the kept layout. PrintTo stands outside the anonymous
// namespace because GoogleTest finds it by argument-dependent lookup, and it makes a failed
// comparison of places readable.
void PrintTo(const Place& p, std::ostream* os) {
    *os << (p.table ? "table" : "data") << " at sector " << p.sector << ", " << p.size << " bytes";
}

namespace {

namespace stdfs = std::filesystem;
constexpr std::int64_t kSector = format::kSectorSize;

// Turns the recorded byte offset into a sector number; a path the image does not have makes at()
// throw.
std::int64_t sectorOf(const MadeImage& made, const std::string& path) { return made.dataAt.at(path) / kSector; }

// A pressed disc's unused sectors hold random-looking data: fill every sector
// no table or file uses (but the descriptor's) with it, and add some after the
// last used one, which the kept layout must zero and cut.
void fillUnusedSectors(MadeImage& made) {
    std::vector<bool> used(made.bytes.size() / kSector, false);
    // The descriptor is no table or file, so placesOf does not report it and it has to be marked
    // by hand, or the noise would overwrite it.
    used[std::size_t(format::kVolumeDescriptorOffset / kSector)] = true;
    for (const auto& [path, place] : placesOf(made.bytes))
        for (std::int64_t s = 0; s < sectorsOf(place); ++s) used[std::size_t(place.sector + s)] = true;
    // The tail is added after the places are read, and the resize below marks its sectors as
    // unused, so the loop fills them with noise too.
    made.bytes += std::string(std::size_t(5 * format::kImageSizeMultiple), '\0');
    used.resize(made.bytes.size() / kSector, false);
    for (std::size_t s = 0; s < used.size(); ++s)
        if (!used[s]) made.putBytes(std::int64_t(s) * kSector, patternBytes(std::size_t(kSector), unsigned(s) + 7));
}

// The output keeps every place of the source, holds the source's bytes in
// every file, zeros in every sector past the descriptors that nothing uses,
// and ends at the 64 KiB after the last used sector.
void expectKept(const std::string& source, const std::string& output) {
    const std::map<std::string, Place> places = placesOf(source);
    // Comparing the whole maps covers paths, sectors, sizes and kinds at once, including the
    // sectors recorded for empty files, which the loop below skips.
    EXPECT_EQ(placesOf(output), places);
    std::vector<bool> used(output.size() / kSector, false);
    std::int64_t end = 0;
    for (const auto& [path, place] : places) {
        const std::int64_t at = std::int64_t(place.sector) * kSector;
        // An entry without bytes takes up no sector: it must neither protect one from the zero
        // check nor push the expected end outwards.
        if (place.size == 0) continue;
        end = std::max(end, at + sectorsOf(place) * kSector);
        // The second condition keeps the index inside the vector when the output is shorter than
        // its places claim.
        for (std::int64_t s = 0; s < sectorsOf(place) && place.sector + s < std::int64_t(used.size()); ++s)
            used[std::size_t(place.sector + s)] = true;
        if (!place.table) {
            EXPECT_TRUE(output.compare(std::size_t(at), place.size, source, std::size_t(at), place.size) == 0)
                << "data of " << path;
        }
    }
    // Rounds up to a multiple of 65,536. If the last used sector ends at 544,768, the image must
    // be 589,824 bytes long; an end already on a multiple stays as it is.
    EXPECT_EQ(std::int64_t(output.size()), (end + 0xFFFF) / 0x10000 * 0x10000);
    const std::string zeros(std::size_t(kSector), '\0');
    // The check starts one past the descriptor's sector, so the sectors up to and including it are
    // not required to be zero.
    for (std::size_t s = std::size_t(format::kVolumeDescriptorOffset / kSector) + 1; s < used.size(); ++s)
        if (!used[s]) {
            EXPECT_TRUE(output.compare(s * std::size_t(kSector), zeros.size(), zeros) == 0) << "sector " << s;
        }
}

struct Source {
    const char* what;
    // A function rather than an image, so the images are made one at a time as the test reaches
    // them, and its noise goes into a fresh copy.
    std::function<MadeImage()> make;
    // Where the image begins in the written file. The comparison uses the image's own bytes,
    // without the space in front, so sectors count from the partition's start.
    std::int64_t partition = 0;
};

std::vector<Source> sources() {
    return {
        {"chain", [] { return makeImage(sampleTree(), Layout::Chain); }},
        {"balanced", [] { return makeImage(sampleTree(), Layout::Tree); }},
        {"full-disc dump", [] { return makeImage(sampleTree(), Layout::Tree); }, format::kGamePartitionOffsets[0]},
        {"gaps between files and a table after them",
         [] {
             // The moves leave free sectors between the files and put two tables behind all of the
             // moved data, the media table at 900 behind its own file at 700. The end of the
             // output must then follow a table, not a file.
             MadeImage made = makeImage(sampleTree(), Layout::Tree);
             made.moveData("default.xbe", 600);
             made.moveData("media/intro.bik", 700);
             made.moveData("Audio/a", 760);
             made.moveTable("media", 900);
             made.moveTable("Audio/music", 950);
             return made;
         }},
        {"extract-xiso's AVL trees (a peer fixture)",
         [] {
             MadeImage made;
             // Only the bytes are filled in, while the maps of data and tables stay empty. That is
             // enough for fillUnusedSectors and expectKept, which find the places in the bytes,
             // but sectorOf would throw.
             made.bytes = readFile(std::string(DISKORRA_PEER_FIXTURES) + "/tree/avl.iso");
             return made;
         }},
        {"root table right after the descriptor",
         [] {
             MadeImage made = makeImage(sampleTree(), Layout::Chain);
             // The descriptor is in sector 32, so 33 is the first sector a table can have without
             // touching it.
             made.moveTable("", 33);
             return made;
         }},
    };
}

struct OutputKind {
    const char* name;
    ContainerKind kind;
    bool split;
    const char* output;
    const char* opened; // the name our reader is given
};

const OutputKind kOutputKinds[] = {
    {"plain", ContainerKind::Plain, false, "out.iso", "out.iso"},
    {"split plain", ContainerKind::Plain, true, "out.iso", "out.1.iso"},
    {"CCI", ContainerKind::Cci, false, "out.cci", "out.cci"},
    {"split CCI", ContainerKind::Cci, true, "out.cci", "out.1.cci"},
    {"CSO", ContainerKind::Cso, false, "out.cso", "out.cso"},
    {"split CSO", ContainerKind::Cso, true, "out.cso", "out.1.cso"},
};

ImageOptions keepOptions(ContainerKind kind, bool split) {
    ImageOptions o;
    o.format.kind = kind;
    o.format.split = split;
    // Parts end inside tables and files: at 100 sectors of a plain image, at 20000 bytes of a container.
    o.format.splitAt = !split ? 0 : kind == ContainerKind::Plain ? 100 * kSector : 20000;
    // Keep takes the positions from the source, so the splitting above may cut through a table or
    // a file but must not shift it.
    o.layout = TableLayout::Keep;
    return o;
}

TEST(ConvertKept, EveryTableAndFileStaysAtItsSectorWithZerosElsewhereInEveryKind) {
    for (const Source& source : sources()) {
        MadeImage made = source.make();
        fillUnusedSectors(made);
        TempDir dir;
        made.writeTo(dir / "in.iso", source.partition);
        for (const OutputKind& kind : kOutputKinds) {
            SCOPED_TRACE(std::string(source.what) + " to " + kind.name);
            NullReportSink sink;
            const std::vector<std::string> written =
                convertImage(dir / "in.iso", dir / kind.output, keepOptions(kind.kind, kind.split), sink).parts;
            // The first path returned must be the one that opens the whole output: the name
            // itself, or part 1 of a split.
            EXPECT_EQ(written.front(), dir / kind.opened);
            if (kind.split) {
                EXPECT_GT(written.size(), 1u);
            }
            expectKept(made.bytes, readAll(*openSectorSource(dir / kind.opened, fileStreamOpener())));
            // Removed before the next kind, because the kinds share names and an earlier part must
            // not stand in for one that was not written.
            for (const std::string& file : written) stdfs::remove(file);
        }
    }
}

// Points the record of file path at sector, its data left where it was.
void pointAt(MadeImage& made, const std::string& path, std::int64_t sector) {
    // Changes the four-byte start sector in the directory record and nothing else; the size stays,
    // so the file now claims the sectors that follow the new start.
    made.putU32(made.field(path, format::kEntryStartSector), std::uint32_t(sector));
}

TEST(ConvertKept, SourcesWhoseTablesOrFilesOverlapAreRefusedNamingBothBeforeAnyOutput) {
    const struct Case {
        const char* what;
        std::function<void(MadeImage&)> damage;
        // Several of these end in a closing quote, which pins the end of the path, so a longer
        // name that merely begins the same way does not match.
        std::vector<std::string> named;
    } cases[] = {
        {"a file inside another file", [](MadeImage& m) { pointAt(m, "readme.txt", sectorOf(m, "default.xbe") + 1); },
         {"default.xbe\"", "readme.txt\"", "overlap"}},
        {"a file on a table", [](MadeImage& m) { pointAt(m, "Audio/a", m.tables.at("media").start / kSector); },
         {"the table of", "media\"", native("/Audio/a") + "\"", "overlap"}},
        {"a file on the volume descriptor", [](MadeImage& m) { pointAt(m, "readme.txt", 20); },
         {"readme.txt\"", "volume descriptor"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MadeImage made = makeImage(sampleTree(), Layout::Tree);
        c.damage(made);
        TempDir dir;
        made.writeTo(dir / "in.iso");
        NullReportSink sink;
        const auto convert = [&] {
            convertImage(dir / "in.iso", dir / "out.iso", keepOptions(ContainerKind::Plain, false), sink);
        };
        // The empty text accepts any ImageError message; the words are then looked up one by one,
        // so their order in the message does not matter.
        if (const auto e = expectImageError(convert, "")) {
            for (const std::string& word : c.named)
                EXPECT_NE(std::string(e->what()).find(word), std::string::npos) << e->what();
        }
        EXPECT_FALSE(stdfs::exists(dir / "out.iso"));
    }
}

#ifndef _WIN32
std::int64_t allocatedBytes(const std::string& path) {
    struct stat st {};
    // st_blocks counts units of 512 bytes whatever the file system's block size. A failed stat
    // gives -1.
    return ::stat(path.c_str(), &st) == 0 ? std::int64_t(st.st_blocks) * 512 : -1;
}

TEST(PosixConvertKept, TheZerosOfAPlainOutputAreHoles) {
    constexpr std::int64_t kGap = 16 << 20;
    TempDir dir;
    {
        // One byte written 16 MiB into an empty file shows whether the file system stores the gap.
        // The inner scope closes the stream, so the data is handed over before the size is asked
        // for.
        std::ofstream probe(dir / "probe", std::ios::binary);
        probe.seekp(kGap);
        probe.put('x');
    }
    if (allocatedBytes(dir / "probe") >= kGap) GTEST_SKIP() << "the temporary folder's file system keeps no holes";
    MadeImage made = makeImage(sampleTree(), Layout::Tree);
    // 16 MiB is sector 8192. Moving one file there leaves a long unused stretch between it and the
    // rest.
    made.moveData("readme.txt", std::uint32_t(kGap / kSector));
    fillUnusedSectors(made); // the source's gap holds data
    made.writeTo(dir / "in.iso");
    NullReportSink sink;
    convertImage(dir / "in.iso", dir / "out.iso", keepOptions(ContainerKind::Plain, false), sink);
    EXPECT_GE(std::int64_t(stdfs::file_size(dir / "out.iso")), kGap);
    // The length passes 16 MiB while less than 8 MiB is allocated, so the zeros were skipped
    // rather than written. The source's own allocation, checked next, shows that its gap was real
    // data and not a hole carried over.
    EXPECT_LT(allocatedBytes(dir / "out.iso"), kGap / 2);
    EXPECT_GE(allocatedBytes(dir / "in.iso"), kGap);
}
#endif

TEST(ConvertKept, ABuildHasNoLayoutToKeep) {
    TempDir dir;
    makeDirs(dir / "tree");
    writeTree(dir / "tree", sampleTree());
    NullReportSink sink;
    // Keep refers to the sectors of a source image, and a folder has none, so the request must
    // fail before an output appears.
    EXPECT_THROW(createISO(dir / "out.iso", dir / "tree", sink, fileStreamOpener(), TableLayout::Keep), ImageError);
    EXPECT_FALSE(stdfs::exists(dir / "out.iso"));
}

} // namespace
} // namespace diskorra::test
