// Converting images: built images come back byte for byte, images of other
// layouts and kinds give the same tree, names the builder refuses end the
// run before any output exists, and a failed or stopped run leaves nothing.
#include "builder/convert_image.hpp"
#include "builder/create_iso.hpp"
#include "build_support.hpp"
#include "extract/extract_iso.hpp"
#include "extract/image_reader.hpp"
#include "host/file_stream.hpp"
#include "image/image_error.hpp"
#include "image/sector_source.hpp"
#include "support/cancelling_sink.hpp"
#include "support/container_writer.hpp"
#include "support/failing_stream.hpp"
#include "support/image_errors.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace diskorra::test {
namespace {

namespace stdfs = std::filesystem;

// The tests make a source image in a temporary folder, run convertImage on it and compare the
// result by bytes, by extracted tree or by decoded content. Sources come either from the builder,
// when the output must match them exactly, or from makeImage, when a layout or a name is needed
// that the builder does not produce. The listing helper returns sorted file names, so that a
// comparison against a fixed list also exposes leftover parts, whatever order the host reports
// them in.
std::vector<std::string> listing(const std::string& dir) {
    std::vector<std::string> paths;
    for (const auto& e : stdfs::directory_iterator(dir)) paths.push_back(e.path().filename().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The bytes an image holds, through our reader, whatever kind it is stored as.
std::string decoded(const std::string& path) {
    return readAll(*openSectorSource(path, fileStreamOpener()));
}

// The defaults give an unsplit plain image with chained tables; tests that split set the format's
// split and splitAt on the returned copy.
ImageOptions options(ContainerKind kind = ContainerKind::Plain, TableLayout layout = TableLayout::Chain) {
    ImageOptions o;
    o.format.kind = kind;
    o.layout = layout;
    return o;
}

TEST(ConvertCanonical, ABuiltImageConvertsToTheSameBytes) {
    const struct Case {
        const char* what;
        std::vector<Node> tree;
        TableLayout layout;
    } cases[] = {
        {"chain", sampleTree(), TableLayout::Chain},
        {"console", sampleTree(), TableLayout::Console},
        {"empty root", {}, TableLayout::Chain},
        {"empty root, console", {}, TableLayout::Console},
    };
    for (const Case& c : cases) {
        TempDir dir;
        buildFromTree(dir / "game.iso", dir / "tree", c.tree, c.layout);
        NullReportSink sink;
        // The layout the source was built with is asked for again. The byte comparison depends on
        // it, because the layout decides how the tables are written.
        convertImage(dir / "game.iso", dir / "out.iso", options(ContainerKind::Plain, c.layout), sink);
        EXPECT_TRUE(readFile(dir / "out.iso") == readFile(dir / "game.iso")) << c.what;
    }
}

// The convert verb reads an image's title and then converts the image it
// opened for that: the conversion walks it anew, writes what a conversion by
// path writes and says what it wrote.
TEST(ConvertCanonical, AnImageAlreadyReadConvertsAsOneOpenedForIt) {
    TempDir dir;
    buildFromTree(dir / "game.iso", dir / "tree", {fileNode("a.txt", "alpha"), dirNode("d", {fileNode("b", patterned(5000, 3))})});
    NullReportSink sink;
    convertImage(dir / "game.iso", dir / "by-path.cci", options(ContainerKind::Cci), sink);
    WalkedImage opened(dir / "game.iso", fileStreamOpener());
    // Reading the info first means that the image has already been used when the conversion gets
    // it. Anything that reading left behind in the opened image must not change the output.
    readImageInfo(opened);
    const WrittenImage written = convertImage(opened, dir / "opened.cci", options(ContainerKind::Cci), sink);
    EXPECT_EQ(written.parts, std::vector<std::string>{dir / "opened.cci"});
    EXPECT_EQ(written.files, 2);
    // The sum of the file contents, 5 bytes of "alpha" and 5000 of b, and not the size of the CCI
    // written. The directory d is likewise left out of the file count of 2.
    EXPECT_EQ(written.bytes, 5005);
    EXPECT_TRUE(readFile(dir / "opened.cci") == readFile(dir / "by-path.cci"));
}

TEST(ConvertForeign, OtherLayoutsAndFullDiscImagesGiveTheSameTreeAndKeepAttributesAndTime) {
    // The attributes differ from entry to entry, so a value that is dropped, swapped or replaced
    // by a default shows up in the map compared below. The siblings are also listed out of name
    // order, which leaves the sorting to the converter.
    const std::vector<Node> tree = {
        fileNode("b.bin", patterned(3000, 5), 0x02),           // hidden, not read-only
        dirNode("Dir", {fileNode("x", "x", 0x21), dirNode("e", {}, 0x10)}, 0x12),
        fileNode("A.TXT", "a", 0x80),
    };
    const std::uint64_t fileTime = 0x01C4F00DCAFE1234;
    const struct Case {
        const char* what;
        Layout layout;
        std::int64_t partition;
    } cases[] = {
        {"tree layout", Layout::Tree, 0},
        {"unsorted chain", Layout::Chain, 0},
        {"full disc", Layout::Tree, 0x18300000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // The partition offset says where in the file the image begins. At 0x18300000 there are
        // 387 MiB in front of it, so the limit of 2 MiB on the output shows that this space was
        // dropped.
        makeImage(tree, c.layout, fileTime).writeTo(dir / "in.iso", c.partition);
        NullReportSink sink;
        convertImage(dir / "in.iso", dir / "out.iso", options(), sink);
        EXPECT_EQ(std::int64_t(stdfs::file_size(dir / "out.iso")) % 65536, 0);
        EXPECT_LT(stdfs::file_size(dir / "out.iso"), 2u * 1024 * 1024) << "only the game partition is kept";

        makeDirs(dir / "back");
        ASSERT_NO_THROW(extractISO(dir / "out.iso", dir / "back", sink));
        EXPECT_EQ(readTree(dir / "back"), normalised(tree));

        // The 36 bytes reach just to the end of the time field: its low half is at 28 and its high
        // half at 32, both little-endian.
        const std::string vd = readRange(dir / "out.iso", 0x10000, 36);
        EXPECT_EQ(std::uint64_t(le32(vd, 28)) | std::uint64_t(le32(vd, 32)) << 32, fileTime);
        const RootPlace root = readRoot(dir / "out.iso");
        std::map<std::string, std::uint8_t> attributes;
        // One level of descent is enough here, since Dir is the one directory with children; its
        // sub-entries get the prefix "Dir/" to keep their keys apart from the root's.
        for (const TableEntry& e : readTable(dir / "out.iso", std::int64_t(root.sector) * 2048, root.size)) {
            attributes[e.name] = e.attributes;
            if (e.name == "Dir")
                for (const TableEntry& s : readTable(dir / "out.iso", std::int64_t(e.sector) * 2048, e.size))
                    attributes["Dir/" + s.name] = s.attributes;
        }
        EXPECT_EQ(attributes, (std::map<std::string, std::uint8_t>{
                                  {"A.TXT", 0x80}, {"b.bin", 0x02}, {"Dir", 0x12}, {"Dir/e", 0x10}, {"Dir/x", 0x21}}));

        // The variable is set after the first conversion, which had to carry over the source's own
        // time. From here on it takes precedence over that time. The scope ends with the loop's
        // round, as the next case expects the source's time again.
        ScopedEnv epoch("SOURCE_DATE_EPOCH", "1000000000");
        convertImage(dir / "in.iso", dir / "fixed.iso", options(), sink);
        const std::string fixed = readRange(dir / "fixed.iso", 0x10000, 36);
        // Seconds since 1970 become a count of 100 ns steps since 1601: 11,644,473,600 seconds lie
        // between the two epochs, and a second has 10,000,000 steps. The value expected is
        // 126,444,736,000,000,000.
        EXPECT_EQ(std::uint64_t(le32(fixed, 28)) | std::uint64_t(le32(fixed, 32)) << 32,
                  (1'000'000'000ULL + 11'644'473'600ULL) * 10'000'000ULL);
    }
}

TEST(ConvertContainers, EveryKindDecodesToThePlainOutputAndConvertsBackToIt) {
    TempDir dir;
    buildFromTree(dir / "game.iso", dir / "tree", sampleTree());
    NullReportSink sink;
    const std::string plain = readFile(dir / "game.iso");
    const struct Case {
        const char* output;
        ContainerKind kind;
        bool split;
        // A size in bytes at which a part ends, left at 0 for unsplit outputs. The plain case uses
        // 64 sectors, or 131,072 bytes; the containers use 20,000, which is not a whole number of
        // sectors.
        std::int64_t splitAt;
        const char* opened; // the name our reader is given
    } cases[] = {
        {"out.cci", ContainerKind::Cci, false, 0, "out.cci"},
        {"out.cso", ContainerKind::Cso, false, 0, "out.cso"},
        {"split.iso", ContainerKind::Plain, true, 64 * 2048, "split.1.iso"},
        {"split.cci", ContainerKind::Cci, true, 20000, "split.1.cci"},
        {"split.cso", ContainerKind::Cso, true, 20000, "split.1.cso"},
    };
    for (const Case& c : cases) {
        ImageOptions o = options(c.kind);
        o.format.split = c.split;
        o.format.splitAt = c.splitAt;
        convertImage(dir / "game.iso", dir / c.output, o, sink);
        // For a split output the reader is given the first part's name and has to find the others
        // itself; equality with the whole plain image shows that it did.
        EXPECT_TRUE(decoded(dir / c.opened) == plain) << c.output;
        // and read as an input, it converts back to the image it came from
        convertImage(dir / c.opened, dir / "back.iso", options(), sink);
        EXPECT_TRUE(readFile(dir / "back.iso") == plain) << c.output << " back to plain";
    }
    // A third part exists only if the image is longer than 128 sectors, so this shows that the
    // split case did cut the image more than once.
    EXPECT_TRUE(stdfs::exists(dir / "split.3.iso")) << "parts of 64 sectors";
}

TEST(ConvertContainers, ANewSetReplacesALongerOldOneWithoutKeepingItsLastParts) {
    TempDir dir;
    NullReportSink sink;
    // The 1 MiB file alone fills eight plain parts of 128 KiB, which makes the first set longer
    // than the one that replaces it.
    buildFromTree(dir / "big.iso", dir / "big", {fileNode("large.bin", patterned(1 << 20, 6))});
    buildFromTree(dir / "small.iso", dir / "small", {fileNode("small.bin", "small")});
    const struct Case {
        const char* output;
        ContainerKind kind;
        std::int64_t splitAt;
        const char* opened;
    } cases[] = {
        {"set.iso", ContainerKind::Plain, 64 * 2048, "set.1.iso"},
        {"set.cci", ContainerKind::Cci, 80000, "set.1.cci"},
        {"set.cso", ContainerKind::Cso, 80000, "set.1.cso"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        ImageOptions o = options(c.kind);
        o.format.split = true;
        o.format.splitAt = c.splitAt;
        convertImage(dir / "big.iso", dir / c.output, o, sink);
        // Counted while the old set is in place. The sources and their folders are in both counts
        // and cancel out, so a smaller second count can only come from the set itself.
        const std::size_t before = listing(dir.path()).size();
        convertImage(dir / "small.iso", dir / c.output, o, sink);
        EXPECT_LT(listing(dir.path()).size(), before) << "the old set's last parts are gone";
        EXPECT_TRUE(decoded(dir / c.opened) == readFile(dir / "small.iso"));
    }
}

TEST(ConvertRefusals, NamesTheBuilderRefusesEndTheRunBeforeAnyOutput) {
    const struct Case {
        const char* what;
        std::vector<Node> tree;
        // Text that the error must contain, enough to lead the user to the entry. For the case
        // twins it is the second of the two, NAME, that is reported.
        std::string mentions;
    } cases[] = {
        // The entry below the image's path, as the host separates names.
        {"case twins", {dirNode("d", {fileNode("Name", "1"), fileNode("NAME", "2")})}, native("in.iso/d/NAME")},
        {"backslash", {fileNode("a\\b", "x")}, "a\\b"},
        {"colon", {dirNode("c:d", {})}, "c:d"},
        {"dot dot", {dirNode("x", {fileNode("..", "up")})}, "x/.."},
        {"empty name", {fileNode("", "nameless")}, "has no name"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // The image is made directly, because these names could not come from a build: the builder
        // refuses them, and some cannot exist as host files at all.
        makeImage(c.tree).writeTo(dir / "in.iso");
        writeFile(dir / "out.iso", "old output");
        NullReportSink sink;
        expectImageError([&] { convertImage(dir / "in.iso", dir / "out.iso", options(), sink); }, c.mentions);
        EXPECT_EQ(readFile(dir / "out.iso"), "old output") << c.what;
        // The exact listing also rules out temporary files, which the check of the old output's
        // content would miss.
        EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"in.iso", "out.iso"})) << c.what;
    }
}

TEST(ConvertSafety, AFailedOrStoppedRunKeepsTheOldOutputAndLeavesNoPart) {
    TempDir dir;
    buildFromTree(dir / "game.iso", dir / "tree", sampleTree());
    NullReportSink quiet;
    for (ContainerKind kind : {ContainerKind::Plain, ContainerKind::Cci, ContainerKind::Cso}) {
        ImageOptions o = options(kind);
        o.format.split = true;
        // Parts of 81,920 bytes, so a run that is interrupted late may have several files to take
        // back, not just one.
        o.format.splitAt = 40 * 2048;
        // Reads fail part-way through the last file's data: a measured run
        // tells how many bytes the whole conversion reads.
        auto measured = std::make_shared<FaultBudget>();
        // The same options as in the failing run below are needed, or the number of bytes read
        // would not carry over. The kind comes from the options, so the .img name has no influence
        // on it.
        convertImage(dir / "game.iso", dir / "measure.img", o, quiet, failingOpener(measured));
        for (const std::string& name : listing(dir.path()))
            if (name.rfind("measure.", 0) == 0) stdfs::remove(dir / name);
        auto budget = std::make_shared<FaultBudget>();
        // Stopping 1000 bytes short of the total puts the failure near the end, when most of the
        // work is done and there is the most to clean up.
        budget->readBytes = measured->bytesRead - 1000;
        writeFile(dir / "out.img", "old output");
        EXPECT_THROW(convertImage(dir / "game.iso", dir / "out.img", o, quiet, failingOpener(budget)), ImageError);
        EXPECT_EQ(readFile(dir / "out.img"), "old output");
        EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"game.iso", "out.img", "tree"}));
        // Asked to stop at each block in turn, until the run gets through.
        for (long stopAt = 0;; stopAt += 3) {
            CancellingSink stopping(stopAt);
            // The stop point moves through 0, 3, 6 and so on, and the loop has no other exit than
            // a run that finishes. Any exception but OperationCancelled leaves the test as a
            // failure instead of being taken for a stop.
            try {
                convertImage(dir / "game.iso", dir / "out.img", o, stopping);
                break;
            } catch (const OperationCancelled&) {
            }
            // The old output must outlive each stopped run, also because the next round starts
            // from this same state.
            EXPECT_EQ(readFile(dir / "out.img"), "old output") << "stopped at " << stopAt;
            EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"game.iso", "out.img", "tree"}))
                << "stopped at " << stopAt;
        }
        // The run that got through has replaced the old output, so what it wrote is cleared to
        // give the next kind the same starting folder.
        for (const std::string& name : listing(dir.path()))
            if (name != "game.iso" && name != "tree") stdfs::remove(dir / name);
    }
}

} // namespace
} // namespace diskorra::test
