// The convert verb: output names and kinds, outputs that are inputs, several
// inputs with one failing, and its usage errors.
#include "builder/create_iso.hpp"
#include "cli_run.hpp"
#include "host/file_stream.hpp"
#include "host/fs.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace diskorra::test {
namespace {

namespace stdfs = std::filesystem;

// An image in the layout convert writes by default, so a plain output is the same bytes.
std::string builtImage(const TempDir& temp, const std::string& name) {
    makeDirs(temp / "content");
    writeTree(temp / "content", {fileNode("a.bin", std::string(5000, 'a')), dirNode("d", {fileNode("x", "x")})});
    NullReportSink sink;
    createISO(temp / name, temp / "content", sink, fileStreamOpener(), TableLayout::Console);
    return temp / name;
}

std::string magicOf(const std::string& path) { return readFile(path).substr(0, 4); }

TEST(CliConvert, OutputNameAndKindFollowOptionsThenOutsExtension) {
    const struct Case {
        std::vector<std::string> args; // after the input; "@" is the temp dir
        const char* written;
        const char* magic; // first four bytes; "" for a plain image
        const char* shown; // the output as the success line names it; "%" is the host's separator
    } cases[] = {
        {{"--to", "cci"}, "game.cci", "CCIM", "@%game.cci"},
        {{"--to", "CSO"}, "game.cso", "CISO", "@%game.cso"},
        {{"-o", "@/out.cso"}, "out.cso", "CISO", "@/out.cso"},
        {{"-o", "@/out.bin"}, "out.bin", "", "@/out.bin"},
        {{"-o", "@/other.iso", "--level", "1"}, "other.iso", "", "@/other.iso"},
        {{"--out-dir", "@/sub", "--to", "cci"}, "sub/game.cci", "CCIM", "@/sub%game.cci"},
        {{"--out-dir", "@/sub"}, "sub/game.iso", "", "@/sub%game.iso"},
    };
    for (const Case& c : cases) {
        TempDir temp;
        makeDirs(temp / "sub");
        const std::string image = builtImage(temp, "game.iso");
        std::vector<std::string> args{"convert", image};
        for (std::string a : c.args) args.push_back(a[0] == '@' ? temp.path() + a.substr(1) : a);
        CliResult r = runCliWith(args);
        ASSERT_EQ(r.code, 0) << c.written << ": " << r.err;
        ASSERT_TRUE(stdfs::exists(temp / c.written)) << c.written;
        if (*c.magic)
            EXPECT_EQ(magicOf(temp / c.written), c.magic);
        else
            EXPECT_TRUE(readFile(temp / c.written) == readFile(image)) << c.written;
        std::string shown = temp.path() + std::string(c.shown).substr(1);
        std::replace(shown.begin(), shown.end(), '%', fs::separator());
        EXPECT_NE(r.out.find(shown), std::string::npos) << shown << "\n" << r.out;
    }
}

TEST(CliConvert, AnOutputThatIsAnInputIsRefused) {
    TempDir temp;
    const std::string image = builtImage(temp, "game.iso");
    const std::string before = readFile(image);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"convert", image}, {"convert", image, "-o", image},
          {"convert", image, "-o", temp / "./game.iso"}}) {
        CliResult r = runCliWith(args);
        EXPECT_EQ(r.code, 1) << args.size();
        EXPECT_NE(r.err.find("it is an input"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(readFile(image) == before);
}

TEST(CliConvert, SeveralInputsRunInTurnAndOneFailingMakesTheExitCodeOne) {
    TempDir temp;
    const std::string one = builtImage(temp, "one.iso");
    writeFile(temp / "bad.iso", std::string(70000, 'x'));
    const std::string two = builtImage(temp, "two.iso");
    CliResult r = runCliWith({"convert", one, temp / "bad.iso", two, "--to", "cso"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(stdfs::exists(temp / "one.cso"));
    EXPECT_TRUE(stdfs::exists(temp / "two.cso"));
    EXPECT_FALSE(stdfs::exists(temp / "bad.cso"));
    EXPECT_NE(r.err.find("bad.iso"), std::string::npos) << r.err;
}

// Windows reads a std::filesystem path made from a narrow string in the ANSI
// code page; the parts of a split set in a folder with a non-ASCII name must
// still be written, found again as one set, and named as they are.
TEST(CliConvert, SplitOutputsInAFolderWithANonAsciiName) {
    TempDir temp;
    const std::string image = builtImage(temp, "game.iso");
    const std::string folder = temp / "Jogos \xD0\x98\xD0\xB3\xD1\x80\xD1\x8B"; // "Jogos Игры"
    makeDirs(folder);
    for (const char* kind : {"cci", "cso"}) {
        const std::string first = fs::joinPath(folder, std::string("game.1.") + kind);
        CliResult split = runCliWith({"convert", image, "--to", kind, "--split", "--out-dir", folder});
        ASSERT_EQ(split.code, 0) << split.err;
        EXPECT_EQ(split.out, "ISO File successfully converted: " + first + "\n");
        EXPECT_TRUE(fs::fileExists(first)) << first;
        // Named by a part, the set converts to its joined name beside it.
        CliResult back = runCliWith({"convert", first, "--force"});
        ASSERT_EQ(back.code, 0) << back.err;
        EXPECT_EQ(back.out, "ISO File successfully converted: " + fs::joinPath(folder, "game.iso") + "\n");
        EXPECT_TRUE(readFile(fs::joinPath(folder, "game.iso")) == readFile(image)) << kind;
    }
}

TEST(CliConvert, UsageErrors) {
    TempDir temp;
    const std::string image = builtImage(temp, "game.iso");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"convert"}, {"convert", image, "--level", "13"}, {"convert", image, "--level", "0"},
          {"convert", image, "--to", "zip"}, {"convert", image, "-o", temp / "a.iso", "--out-dir", temp.path()}}) {
        CliResult r = runCliWith(args);
        EXPECT_EQ(r.code, 2) << args.back() << ": " << r.err;
    }
}

} // namespace
} // namespace diskorra::test
