// The --layout option: each value gives the image the builder makes in that
// layout (convert alone keeps the source's), and anything else is a usage error.
#include "builder/convert_image.hpp"
#include "builder/create_iso.hpp"
#include "cli_run.hpp"
#include "support/image_maker.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace diskorra::test {
namespace {

// The tree shared by these tests: a 3000-byte file that needs two 2048-byte sectors, a nested
// folder, an empty folder, and names given out of alphabetical order and in mixed case.
std::vector<Node> smallTree() {
    return {fileNode("b.bin", std::string(3000, 'b')), dirNode("dir", {fileNode("x", "x"), dirNode("empty", {})}),
            fileNode("A.txt", "a")};
}

// Two builds of one tree are byte-equal only with a fixed time.
struct FixedBuildTime {
    ScopedEnv epoch{"SOURCE_DATE_EPOCH", "1000000000"};
};

TEST(CliLayout, BuildWritesTheImageOfTheChosenLayout) {
    // Declared ahead of the loop so that the expected image and the program's image of every case
    // are built under the same time.
    FixedBuildTime fixed;
    // The first case passes no option and so pins Console as the default for build; the last one
    // checks the spelling with "=".
    const struct Case {
        std::vector<std::string> option;
        TableLayout layout;
    } cases[] = {
        {{}, TableLayout::Console},
        {{"--layout", "chain"}, TableLayout::Chain},
        {{"--layout", "console"}, TableLayout::Console},
        {{"--layout=console"}, TableLayout::Console},
    };
    for (const Case& c : cases) {
        TempDir temp;
        makeDirs(temp / "content");
        writeTree(temp / "content", smallTree());
        NullReportSink sink;
        createISO(temp / "expected.iso", temp / "content", sink, fileStreamOpener(), c.layout);
        std::vector<std::string> args{"build", temp / "content", temp / "out.iso"};
        args.insert(args.end(), c.option.begin(), c.option.end());
        CliResult r = runCliWith(args);
        ASSERT_EQ(r.code, 0) << r.err;
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both whole images when they
        // differ.
        EXPECT_TRUE(readFile(temp / "out.iso") == readFile(temp / "expected.iso")) << args.back();
    }
}

TEST(CliLayout, ConvertKeepsTheSourceLayoutWhenAsked) {
    TempDir temp;
    MadeImage made = makeImage(smallTree(), Layout::Tree);
    made.moveData("b.bin", 400); // a gap no rebuilt layout leaves
    made.writeTo(temp / "in.iso");
    NullReportSink sink;
    ImageOptions options;
    options.layout = TableLayout::Keep;
    convertImage(temp / "in.iso", temp / "expected.iso", options, sink);
    CliResult r = runCliWith({"convert", temp / "in.iso", "-o", temp / "out.iso", "--layout", "keep"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(readFile(temp / "out.iso") == readFile(temp / "expected.iso"));
    // Agreement with expected.iso would also hold if both conversions had moved the data, so this
    // checks the place itself: b.bin must still start at sector 400, byte 819200.
    EXPECT_EQ(readFile(temp / "out.iso").substr(400 * 2048, 3000), std::string(3000, 'b'));
}

TEST(CliLayout, AnUnknownLayoutIsAUsageError) {
    // "keep" is refused for build only; ConvertKeepsTheSourceLayoutWhenAsked shows convert
    // accepting it.
    const struct Case {
        const char* verb;
        const char* layout;
    } cases[] = {
        {"build", "tree"},
        {"build", "keep"}, // a folder has no layout to keep
        {"convert", "tree"},
    };
    for (const Case& c : cases) {
        TempDir temp;
        makeDirs(temp / "content");
        makeImage(smallTree()).writeTo(temp / "in.iso");
        const std::string input = std::string(c.verb) == "build" ? temp / "content" : temp / "in.iso";
        CliResult r = runCliWith({c.verb, input, temp / "out.iso", "--layout", c.layout});
        // Usage errors exit with 2, apart from the 1 that a corrupt image gives.
        EXPECT_EQ(r.code, 2) << c.verb << " " << c.layout;
        EXPECT_NE(r.err.find(c.layout), std::string::npos) << r.err;
        // The option has to be rejected before the output is opened, or a stray out.iso would be
        // left behind.
        EXPECT_FALSE(std::ifstream(temp / "out.iso").good());
    }
}

} // namespace
} // namespace diskorra::test
