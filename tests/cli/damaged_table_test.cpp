// Tables no writer makes: a zeroed table (a bad sector read back as zeros) or
// an entry without a name ends every reading verb as corrupt; a name listed
// twice ends the verbs that show the tree as it is; names no file can take are
// warned about and counted by verify.
#include "cli_run.hpp"
#include "extract/mount_tree.hpp"
#include "host/file_stream.hpp"
#include "image/format.hpp"
#include "image/image_error.hpp"
#include "image/open_image.hpp"
#include "support/image_errors.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace diskorra::test {
namespace {

namespace fmt = format;

// Eleven bytes in four files: 5 in a.txt, 2 in each of the others. The totals expected of verify
// depend on them. x.bin and y.bin differ in one letter, so duplicateName can make them equal
// without touching a length.
std::vector<Node> tree() {
    return {fileNode("a.txt", "alpha"), dirNode("sub", {fileNode("x.bin", "xx"), fileNode("y.bin", "yy")}),
            fileNode("z", "zz")};
}

// The image, damaged by spoil, at dir/img.iso.
std::string damagedImage(const TempDir& dir, void (*spoil)(MadeImage&), Layout layout = Layout::Chain) {
    // The damage is done to the finished image in memory, where spoil can look up tables and entry
    // fields by path. The file name is fixed: a second call with the same dir replaces the first
    // image.
    MadeImage m = makeImage(tree(), layout);
    spoil(m);
    m.writeTo(dir / "img.iso");
    return dir / "img.iso";
}

void zeroRootTable(MadeImage& m) {
    // at() throws when there is no such table, so a case cannot run on an undamaged image. Taking
    // the place from the made image lets one function serve both layouts.
    const TablePlace root = m.tables.at("");
    m.putBytes(root.start, std::string(root.size, '\0'));
}

// Every verb that reads the tree, with what it is given beside the image.
struct Verb {
    const char* name;
    // The lambdas below capture nothing, so they fit a plain function pointer; dir comes in at the
    // call, and what a verb writes lands in the directory of its own run.
    std::vector<std::string> (*args)(const TempDir& dir, const std::string& image);
};

// get asks for z, a file of the root: with the nameless entry in sub it must fail over a table
// that its own file does not need.
const Verb kReadingVerbs[] = {
    {"extract", [](const TempDir& d, const std::string& i) { return std::vector<std::string>{"extract", i, d / "out"}; }},
    {"list", [](const TempDir&, const std::string& i) { return std::vector<std::string>{"list", i}; }},
    {"info", [](const TempDir&, const std::string& i) { return std::vector<std::string>{"info", i}; }},
    {"verify", [](const TempDir&, const std::string& i) { return std::vector<std::string>{"verify", i}; }},
    {"hash", [](const TempDir&, const std::string& i) { return std::vector<std::string>{"hash", i}; }},
    {"get", [](const TempDir& d, const std::string& i) { return std::vector<std::string>{"get", i, "z", "-C", d.path()}; }},
    {"convert", [](const TempDir& d, const std::string& i) { return std::vector<std::string>{"convert", i, "-o", d / "c.cci"}; }},
};

TEST(DamagedTable, EveryReadingVerbCallsANamelessEntryCorrupt) {
    // problem is the part of the message before ") has no name". In a zeroed table the first entry
    // is reported: its byte, 540672, is also the table's start, as the second case spells out. The
    // third case clears only a name length.
    const struct {
        const char* what;
        void (*spoil)(MadeImage&);
        Layout layout;
        std::string problem;
    } cases[] = {
        {"zeroed root table", zeroRootTable, Layout::Chain, "the entry at byte 540672 in the table of the root directory ("},
        {"zeroed root table of balanced trees", zeroRootTable, Layout::Tree,
         "the entry at byte 540672 in the table of the root directory (2048 bytes at byte 540672)"},
        {"nameless entry in a subdirectory",
         [](MadeImage& m) { m.putU8(m.field("sub/y.bin", fmt::kEntryNameLength), 0); }, Layout::Chain,
         "in the table of directory \"sub\""},
    };
    for (const auto& c : cases) {
        for (const Verb& verb : kReadingVerbs) {
            SCOPED_TRACE(std::string(c.what) + ", " + verb.name);
            TempDir dir;
            const std::string image = damagedImage(dir, c.spoil, c.layout);
            CliResult r = runCliWith(verb.args(dir, image));
            EXPECT_EQ(r.code, 1);
            EXPECT_NE(r.err.find("Corrupt image " + image + ": "), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(c.problem), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(") has no name"), std::string::npos) << r.err;
            // The third case leaves the root table whole, so this also shows that damage in sub is
            // found before a.txt is written.
            EXPECT_FALSE(std::filesystem::exists(dir / "out/a.txt"));
            EXPECT_FALSE(std::filesystem::exists(dir / "c.cci"));
        }
    }
}

// The second "x.bin" of sub, by renaming y.bin.
void duplicateName(MadeImage& m) { m.putBytes(m.field("sub/y.bin", fmt::kEntryName), "x"); }

TEST(DamagedTable, ANameListedTwiceIsCorruptToTheVerbsThatShowTheTree) {
    const std::string problem = "directory \"sub\" lists \"x.bin\" twice";
    for (const char* verb : {"list", "verify"}) {
        SCOPED_TRACE(verb);
        TempDir dir;
        const std::string image = damagedImage(dir, duplicateName);
        CliResult r = runCliWith({verb, image});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("Corrupt image " + image + ": " + problem), std::string::npos) << r.err;
    }
    TempDir dir;
    const std::string image = damagedImage(dir, duplicateName);
    // Made outside expectImageError: opening must succeed despite the duplicate, and the error has
    // to come from the MountTree constructor.
    WalkedImage opened(image, fileStreamOpener());
    NullReportSink sink;
    expectImageError([&] { MountTree mounted(opened, sink); }, problem);
}

TEST(DamagedTable, VerifyWarnsAboutNamesExtractionSkipsAndCountsThem) {
    TempDir dir;
    const std::string image = damagedImage(dir, [](MadeImage& m) {
        m.putBytes(m.field("sub/x.bin", fmt::kEntryName), "..\0\0\0"); // "..", then the length below
        // x.bin has five characters; cut to 2, the name ends after the dots. z needs no such
        // change, as "/" is just as long.
        m.putU8(m.field("sub/x.bin", fmt::kEntryNameLength), 2);
        m.putBytes(m.field("z", fmt::kEntryName), "/");
    });
    CliResult verify = runCliWith({"verify", image});
    EXPECT_EQ(verify.code, 0) << verify.err;
    // 7 bytes are a.txt with 5 and y.bin with 2: the two renamed files count only as skipped, and
    // the exit code stays 0.
    EXPECT_EQ(verify.out, "OK: 2 files, 1 directories, 7 bytes, 2 names skipped by extraction\n");
    EXPECT_NE(verify.err.find("warning: the entry \"sub/..\" at byte "), std::string::npos) << verify.err;
    EXPECT_NE(verify.err.find("warning: the entry \"/\" at byte "), std::string::npos) << verify.err;

    CliResult extract = runCliWith({"-q", "extract", image, dir / "out"});
    EXPECT_EQ(extract.code, 0) << extract.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "out/sub/y.bin"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out/z"));
}

} // namespace
} // namespace diskorra::test
