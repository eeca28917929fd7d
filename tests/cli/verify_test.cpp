// verify: OK with what it read on every kind of image, the first corruption
// as extract reports it, and overlapping data as warnings only.
#include "cli_run.hpp"
#include "host/file_stream.hpp"
#include "image/format.hpp"
#include "image/open_image.hpp"
#include "support/image_kinds.hpp"

#include <gtest/gtest.h>

namespace diskorra::test {
namespace {

// Runs the verify command on images built in memory and checks its exit code, output and error
// text. verifyTree is the shared content: a test that needs a tree passes it to makeImage, changes
// or splits the bytes, stores them in a fresh TempDir and hands the path to runCliWith. Sound data
// gives code 0 and an "OK: " line even when warnings are printed, while a corrupt, absent or busy
// image gives code 1. count derives the expected totals from the same tree, so the two cannot
// drift apart.
std::vector<Node> verifyTree() {
    return {
        fileNode("a.bin", std::string(5000, 'a')),
        dirNode("docs", {fileNode("readme.txt", "hello"), dirNode("empty", {})}),
        fileNode("zero.dat", ""),
        fileNode("big.bin", std::string(3 * 16384 + 11, 'b')),
    };
}

// Totals that count adds to, so a caller must start from a zeroed object. The root directory is
// not a Node and so is not among the directories.
struct Counts {
    int files = 0;
    int directories = 0;
    std::size_t bytes = 0;
};

// Walks the tree depth first, passing the same totals down each level. A directory adds one and no
// bytes of its own. For verifyTree this gives 4 files, 2 directories (docs and docs/empty) and
// 5000 + 5 + 0 + 49163 = 54168 bytes.
void count(const std::vector<Node>& nodes, Counts& c) {
    for (const Node& n : nodes) {
        if (n.directory) {
            ++c.directories;
            count(n.children, c);
        } else {
            ++c.files;
            c.bytes += n.data.size();
        }
    }
}

TEST(CliVerify, SaysWhatItReadOnEveryKindOfImage) {
    Counts c;
    count(verifyTree(), c);
    // The whole output is one line, compared exactly below: "OK: 4 files, 2 directories, 54168
    // bytes" for the present tree.
    const std::string expected = "OK: " + std::to_string(c.files) + " files, " + std::to_string(c.directories) +
                                 " directories, " + std::to_string(c.bytes) + " bytes\n";
    // Chain and Tree lay out the directory tables differently, yet the totals must not depend on
    // the layout or on how the image is stored.
    for (Layout layout : {Layout::Chain, Layout::Tree}) {
        MadeImage made = makeImage(verifyTree(), layout);
        for (const ImageKind& kind : imageKinds()) {
            TempDir dir;
            CliResult r = runCliWith({"verify", kind.write(made, dir.path())});
            EXPECT_EQ(r.code, 0) << kind.name;
            EXPECT_EQ(r.out, expected) << kind.name;
            EXPECT_EQ(r.err, "") << kind.name;
        }
    }
}

// A set of more parts than the StellarOS attacher mounts, whose names then
// sort out of part order (g.10.iso before g.2.iso): the data is sound, so it
// is OK, with warnings saying why no loader can take it.
TEST(CliVerify, WarnsOfASetNoLoaderCanTake) {
    const MadeImage made = makeImage(verifyTree());
    // Eight parts is the last count without a warning, nine the first with one, and ten also
    // brings the sorting warning. The texts are fragments searched for in the error output, not
    // whole messages.
    const struct {
        std::size_t parts;
        std::vector<const char*> warnings;
    } cases[] = {
        {8, {}},
        {9, {"it has 9 parts; the StellarOS attacher mounts at most 8"}},
        {10, {"it has 10 parts", "do not sort in part order"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parts);
        TempDir dir;
        const std::size_t sectors = made.bytes.size() / 2048;
        // Rounds up to whole sectors so that no part ends inside one. With 300 sectors, 8 parts
        // get (300 + 7) / 8 = 38 sectors each and the last one gets the remaining 34.
        const std::size_t perPart = (sectors + c.parts - 1) / c.parts * 2048;
        const std::vector<std::string> pieces = splitBytes(made.bytes, perPart);
        // Rounding up can yield fewer pieces than asked for: 10 sectors in 8 parts would be 2
        // sectors each, so only 5 pieces. The case would then test another part count than it
        // names.
        ASSERT_EQ(pieces.size(), c.parts);
        writeParts(dir.path(), "g", "iso", pieces);
        CliResult r = runCliWith({"verify", dir / "g.1.iso"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out.substr(0, 4), "OK: ");
        for (const char* warning : c.warnings) EXPECT_NE(r.err.find(warning), std::string::npos) << r.err;
        if (c.warnings.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find("warning: no loader can take this set"), std::string::npos) << r.err;
        }
    }
}

TEST(CliVerify, ReportsTheFirstCorruptionAsExtractDoes) {
    namespace fmt = format;
    // Each case breaks one field. Sector 0x00FFFFFF is byte 34359736320, far past the image; links
    // count 4-byte units, so 0x4000 points 65536 bytes into a much smaller table; sector 264 is
    // the root table, which makes docs contain itself. The lambdas capture nothing, so they
    // convert to plain function pointers.
    const struct {
        const char* what;
        void (*corrupt)(MadeImage&);
    } cases[] = {
        {"file data past the end", [](MadeImage& m) { m.putU32(m.field("big.bin", fmt::kEntryStartSector), 0x00FFFFFF); }},
        {"table outside the image", [](MadeImage& m) { m.putU32(m.field("docs", fmt::kEntryStartSector), 0x00FFFFFF); }},
        {"link outside the table", [](MadeImage& m) { m.putU16(m.field("a.bin", fmt::kEntryRightOffset), 0x4000); }},
        {"name past the table", [](MadeImage& m) { m.putU8(m.field("docs/readme.txt", fmt::kEntryNameLength), 250); }},
        {"directory loop", [](MadeImage& m) { m.putU32(m.field("docs", fmt::kEntryStartSector), 264); }},
    };
    for (const auto& c : cases) {
        TempDir temp;
        MadeImage made = makeImage(verifyTree());
        c.corrupt(made);
        made.writeTo(temp / "bad.iso");
        CliResult verify = runCliWith({"verify", temp / "bad.iso"});
        // Both commands read the same file, so the same path appears in both messages and the
        // texts can be compared whole. That comparison also needs extract to print nothing else on
        // its error stream.
        CliResult extract = runCliWith({"-q", "extract", temp / "bad.iso", temp / "out"});
        EXPECT_EQ(verify.code, 1) << c.what;
        // A corrupt image must give no partial totals on the normal output.
        EXPECT_EQ(verify.out, "") << c.what;
        EXPECT_NE(verify.err.find("Corrupt image"), std::string::npos) << c.what << ": " << verify.err;
        EXPECT_EQ(verify.err, extract.err) << c.what;
    }
}

TEST(CliVerify, NoImageAndMissingFilesFail) {
    TempDir temp;
    // The file reaches one sector past byte 0x10000, where the magic string is looked for, so it
    // is refused for lacking the magic and not for being too short.
    writeFile(temp / "zeros.iso", std::string(0x10000 + 2048, '\0'));
    CliResult r = runCliWith({"verify", temp / "zeros.iso"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(temp / "zeros.iso"), std::string::npos) << r.err;
    EXPECT_EQ(runCliWith({"verify", temp / "missing.iso"}).code, 1);
}

// Readers share an image: a check runs while another reader holds every
// part of it open; a writer holding the image keeps the check out.
TEST(CliVerify, RunsBesideAnotherReaderButNotBesideAWriter) {
    const MadeImage made = makeImage(verifyTree());
    for (const ImageKind& kind : imageKinds()) {
        TempDir temp;
        const std::string image = kind.write(made, temp.path());
        {
            // The inner block ends the reader's life before the writer opens the image; without it
            // the two would hold the file at once.
            const WalkedImage reading(image, fileStreamOpener());
            CliResult r = runCliWith({"verify", image});
            EXPECT_EQ(r.code, 0) << kind.name << ": " << r.err;
        }
        // Stays open until the end of this pass, so both runs below meet it. It is declared after
        // temp and is therefore destroyed first, closing the file before the directory goes.
        auto writing = openFileStream(image, OpenMode::Write); // a split kind names its first part
        // Alone or beside a sound image, the refusal says why.
        made.writeTo(temp / "sound.iso");
        // With two images, the busy one must still decide the exit code although the other is
        // sound.
        const std::vector<std::string> runs[] = {{"verify", image}, {"verify", image, temp / "sound.iso"}};
        for (const std::vector<std::string>& args : runs) {
            CliResult r = runCliWith(args);
            EXPECT_EQ(r.code, 1) << kind.name;
            EXPECT_NE(r.err.find("Cannot open file " + image + ": it is in use"), std::string::npos) << kind.name << r.err;
        }
    }
}

TEST(CliVerify, WarnsAboutOverlappingDataAndStillSucceeds) {
    namespace fmt = format;
    // Only a start sector changes, so the tables still parse and the data stays inside the image.
    // In the first case the 5 bytes of readme.txt become the first 5 of a.bin; in the second the
    // 5000 bytes of a.bin begin at the root table.
    const struct {
        const char* what;
        void (*overlap)(MadeImage&);
        const char* first;
        const char* second;
    } cases[] = {
        {"two files share data",
         [](MadeImage& m) {
             m.putU32(m.field("docs/readme.txt", fmt::kEntryStartSector), std::uint32_t(m.dataAt.at("a.bin") / 2048));
         },
         "the data of file \"a.bin\"", "the data of file \"docs/readme.txt\""},
        {"a file over the root table",
         [](MadeImage& m) { m.putU32(m.field("a.bin", fmt::kEntryStartSector), fmt::kRootTableSector); },
         "the table of the root directory", "the data of file \"a.bin\""},
    };
    for (const auto& c : cases) {
        TempDir temp;
        MadeImage made = makeImage(verifyTree());
        c.overlap(made);
        made.writeTo(temp / "g.iso");
        CliResult r = runCliWith({"verify", temp / "g.iso"});
        EXPECT_EQ(r.code, 0) << c.what << ": " << r.err;
        EXPECT_EQ(r.out.rfind("OK: ", 0), 0u) << c.what;
        EXPECT_NE(r.err.find("warning: "), std::string::npos) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(" overlaps "), std::string::npos) << c.what << ": " << r.err;
        // Both sides of the overlap must be named; the order in which they appear is not checked.
        EXPECT_NE(r.err.find(c.first), std::string::npos) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.second), std::string::npos) << c.what << ": " << r.err;
    }
}

} // namespace
} // namespace diskorra::test
