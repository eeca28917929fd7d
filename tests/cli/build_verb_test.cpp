// The build verb writes every kind convert writes, named by the same rules:
// the kind from --to or IMAGE's extension, the default IMAGE beside DIR with
// that kind's extension, split outputs in numbered parts.
#include "cli_run.hpp"
#include "host/fs.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace diskorra::test {
namespace {

namespace stdfs = std::filesystem;

void makeContent(const TempDir& temp) {
    makeDirs(temp / "content");
    writeTree(temp / "content", {fileNode("a.bin", std::string(5000, 'a')), dirNode("d", {fileNode("x", "x")})});
}

std::string magicOf(const std::string& path) { return readFile(path).substr(0, 4); }

TEST(CliBuild, OutputNameAndKindFollowOptionsThenImagesExtension) {
    const struct Case {
        std::vector<std::string> args; // after DIR; "@" is the temp dir
        const char* written;
        const char* magic; // first four bytes; "" for a plain image
    } cases[] = {
        {{}, "content.iso", ""},
        {{"--to", "cci"}, "content.cci", "CCIM"},
        {{"--to", "CSO", "--level", "1"}, "content.cso", "CISO"},
        {{"@/out.cso"}, "out.cso", "CISO"},
        {{"@/out.bin", "--to", "cci"}, "out.bin", "CCIM"},
        {{"--to", "cso", "--split"}, "content.1.cso", "CISO"},
        {{"--split"}, "content.iso", ""}, // a plain image that fits keeps its name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        TempDir temp;
        makeContent(temp);
        std::vector<std::string> args{"build", temp / "content"};
        for (const std::string& a : c.args) args.push_back(a[0] == '@' ? temp / a.substr(2) : a);
        CliResult r = runCliWith(args);
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string written = temp / c.written;
        ASSERT_TRUE(stdfs::exists(written));
        if (*c.magic)
            EXPECT_EQ(magicOf(written), c.magic);
        else
            EXPECT_NE(readFile(written).find("MICROSOFT*XBOX*MEDIA"), std::string::npos);
        EXPECT_EQ(r.out.rfind("ISO File successfully created. (" + written + ", 2 files, ", 0), 0u) << r.out;
    }
}

TEST(CliBuild, SplitOutputsAreRefusedAsConvertRefusesThem) {
    TempDir temp;
    makeContent(temp);
    // Without an extension the parts could not be read back as a set.
    CliResult unnamed = runCliWith({"build", temp / "content", temp / "game", "--split", "--to", "cci"});
    EXPECT_EQ(unnamed.code, 1);
    EXPECT_NE(unnamed.err.find("needs one to be read back as a set"), std::string::npos) << unnamed.err;
    EXPECT_FALSE(stdfs::exists(temp / "game.1.cci"));

    // A part of an older set is replaced only with --force.
    writeFile(temp / "content.1.cci", "the user's file");
    CliResult refused = runCliWith({"build", temp / "content", "--to", "cci", "--split"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err, "diskorra-cli: " + (temp / "content.1.cci") + " exists; use --force to replace it\n");
    EXPECT_EQ(readFile(temp / "content.1.cci"), "the user's file");
    CliResult forced = runCliWith({"build", temp / "content", "--to", "cci", "--split", "--force"});
    EXPECT_EQ(forced.code, 0) << forced.err;
    EXPECT_EQ(magicOf(temp / "content.1.cci"), "CCIM");

    for (const char* level : {"0", "13"}) {
        CliResult r = runCliWith({"build", temp / "content", temp / "x.cci", "--level", level});
        EXPECT_EQ(r.code, 2) << level << ": " << r.err;
    }
}

} // namespace
} // namespace diskorra::test
