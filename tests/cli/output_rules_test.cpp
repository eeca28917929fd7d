// What the writing verbs may do to what is already there: an existing output
// is replaced only with --force, a directory never is, the outputs of one run
// are worked out and kept apart before anything is written, and split outputs
// are named so that they read back as sets.
#include "cli_run.hpp"
#include "host/fs.hpp"
#include "support/container_writer.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace diskorra::test {
namespace {

namespace stdfs = std::filesystem;

const std::vector<Node> kTree = {fileNode("a.bin", std::string(5000, 'a')), dirNode("d", {fileNode("x", "x")})};

// One writing verb, run so that it writes one output at a path the case chooses.
struct Verb {
    const char* name;
    const char* output; // relative to the temp dir
    std::vector<std::string> (*args)(const TempDir& temp); // without --force
};

const Verb kVerbs[] = {
    {"build", "out.iso", [](const TempDir& t) { return std::vector<std::string>{"build", t / "content", t / "out.iso"}; }},
    {"convert", "out.iso",
     [](const TempDir& t) { return std::vector<std::string>{"convert", t / "game.iso", "-o", t / "out.iso"}; }},
    {"get", "a.bin",
     [](const TempDir& t) { return std::vector<std::string>{"get", t / "game.iso", "a.bin", "-C", t.path()}; }},
};

void makeInputs(const TempDir& temp) {
    makeDirs(temp / "content");
    writeTree(temp / "content", kTree);
    makeImage(kTree).writeTo(temp / "game.iso");
}

std::vector<std::string> with(std::vector<std::string> args, const std::string& more) {
    args.push_back(more);
    return args;
}

TEST(CliOutputs, AnExistingOutputIsReplacedOnlyWithForce) {
    for (const Verb& verb : kVerbs) {
        SCOPED_TRACE(verb.name);
        TempDir temp;
        makeInputs(temp);
        const std::string output = temp / verb.output;
        writeFile(output, "the user's file");
        CliResult refused = runCliWith(verb.args(temp));
        EXPECT_EQ(refused.code, 1);
        const std::string shown = verb.name == std::string("get") ? fs::joinPath(temp.path(), verb.output) : output;
        EXPECT_EQ(refused.err, "diskorra-cli: " + shown + " exists; use --force to replace it\n");
        EXPECT_EQ(readFile(output), "the user's file");

        for (const char* force : {"--force", "-f"}) {
            writeFile(output, "the user's file");
            CliResult forced = runCliWith(with(verb.args(temp), force));
            EXPECT_EQ(forced.code, 0) << force << ": " << forced.err;
            EXPECT_NE(readFile(output), "the user's file") << force;
        }
    }
}

TEST(CliOutputs, ADirectoryIsNeverReplacedEvenWithForce) {
    for (const Verb& verb : kVerbs) {
        if (verb.name == std::string("get")) continue; // a named file that is a directory there: see the get tests
        SCOPED_TRACE(verb.name);
        TempDir temp;
        makeInputs(temp);
        makeDirs(temp / verb.output + "/inside");
        for (bool force : {false, true}) {
            CliResult r = runCliWith(force ? with(verb.args(temp), "--force") : verb.args(temp));
            EXPECT_EQ(r.code, 1) << force;
            EXPECT_EQ(r.err, "diskorra-cli: " + (temp / verb.output) + " is a directory, not a file\n") << force;
            EXPECT_TRUE(stdfs::is_directory(temp / verb.output + "/inside"));
        }
    }
}

// A temp dir with a/, b/ and out/, the tree's image as a/FIRST and b/SECOND;
// "@" at the start of an argument or a text names the temp dir.
struct ConvertInputs {
    TempDir temp;
    MadeImage made = makeImage(kTree);

    ConvertInputs(const std::string& first, const std::string& second) {
        makeDirs(temp / "a");
        makeDirs(temp / "b");
        makeDirs(temp / "out");
        made.writeTo(temp / ("a/" + first));
        made.writeTo(temp / ("b/" + second));
    }
    std::string at(const std::string& text) const { return text[0] == '@' ? temp.path() + text.substr(1) : text; }
    std::vector<std::string> args(const std::vector<std::string>& given) const {
        std::vector<std::string> args;
        for (const std::string& a : given) args.push_back(at(a));
        return args;
    }
};

TEST(CliConvert, EveryOutputOfARunIsWorkedOutBeforeAnythingIsWritten) {
    const struct Case {
        const char* what;
        std::vector<std::string> args; // "@" is the temp dir
        int code;
        std::vector<const char*> mentions; // in stderr
        std::vector<const char*> written;  // outputs written, which hold the input's tree
    } cases[] = {
        {"two inputs to one output", {"convert", "@/a/game.iso", "@/b/game.iso", "--out-dir", "@/out", "--to", "cci"},
         1, {"@/a/game.iso", "@/b/game.iso", "give each its own output"}, {}},
        {"one input named twice", {"convert", "@/a/game.iso", "@/a/game.iso", "--out-dir", "@/out"}, 1,
         {"Cannot convert both"}, {}},
        {"a split set to its joined default", {"convert", "@/p.1.iso"}, 0, {}, {"p.iso"}},
        {"a set split again over its own parts", {"convert", "@/p.2.iso", "--split", "--force"}, 1,
         {"it is an input", "p.1.iso"}, {}},
        {"an input as the second input's output", {"convert", "@/a/game.iso", "@/b/game.iso", "--out-dir", "@/a", "--force"},
         1, {"it is an input"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ConvertInputs inputs("game.iso", "game.iso");
        const TempDir& temp = inputs.temp;
        const MadeImage& made = inputs.made;
        writeParts(temp.path(), "p", "iso", splitBytes(made.bytes, 64 * 2048));
        CliResult r = runCliWith(inputs.args(c.args));
        EXPECT_EQ(r.code, c.code) << r.err;
        for (const char* m : c.mentions) EXPECT_NE(r.err.find(inputs.at(m)), std::string::npos) << m << "\n" << r.err;
        EXPECT_TRUE(stdfs::is_empty(temp / "out"));
        for (const char* name : c.written)
            EXPECT_EQ(runCliWith({"hash", temp / name}).out, runCliWith({"hash", temp / "a/game.iso"}).out) << name;
        EXPECT_TRUE(readFile(temp / "a/game.iso") == made.bytes);
    }
}

// Names equal but for case are one file where the target's file system
// ignores case (probed in the target directory, as extraction probes it):
// such outputs are refused as one, and an input reached through such a name
// is the input. Where case is kept apart they are two files.
TEST(CliConvert, NamesEqualButForCaseAreOneFileWhereTheTargetFoldsCase) {
    const struct Case {
        const char* what;
        std::vector<std::string> args; // "@" is the temp dir
        std::vector<const char*> mentions; // in stderr, where case folds
        std::vector<const char*> written;  // where case is kept apart
    } cases[] = {
        {"two outputs", {"convert", "@/a/Game.iso", "@/b/GAME.iso", "--out-dir", "@/out", "--to", "cso"},
         {"@/a/Game.iso", "@/b/GAME.iso", "give each its own output"}, {"out/Game.cso", "out/GAME.cso"}},
        {"an input as its own output", {"convert", "@/a/Game.iso", "-o", "@/a/GAME.ISO", "--force"},
         {"it is an input"}, {"a/GAME.ISO"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ConvertInputs inputs("Game.iso", "GAME.iso");
        const TempDir& temp = inputs.temp;
        const MadeImage& made = inputs.made;
        const bool folds = fs::directoryFoldsCase(temp / "out");
        CliResult r = runCliWith(inputs.args(c.args));
        EXPECT_EQ(r.code, folds ? 1 : 0) << r.err;
        if (folds) {
            for (const char* m : c.mentions) EXPECT_NE(r.err.find(inputs.at(m)), std::string::npos) << m << "\n" << r.err;
            EXPECT_TRUE(stdfs::is_empty(temp / "out"));
        } else {
            for (const char* name : c.written) EXPECT_TRUE(stdfs::exists(temp / name)) << name;
        }
        EXPECT_TRUE(readFile(temp / "a/Game.iso") == made.bytes) << "the input is never replaced";
    }
}

// A stray part numbered past the new set's last would be read as its
// continuation: refused by name without --force, gone with the old set with it.
TEST(CliConvert, AStrayPartPastTheNewSetIsRefusedOrGoesWithTheOldSet) {
    TempDir temp;
    makeImage(kTree).writeTo(temp / "g.iso");
    writeFile(temp / "g.3.cso", "stray");
    const std::vector<std::string> args = {"convert", temp / "g.iso", "--to", "cso", "--split", "-o", temp / "g.cso"};
    CliResult refused = runCliWith(args);
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err, "diskorra-cli: " + (temp / "g.3.cso") + " exists; use --force to replace it\n");
    EXPECT_EQ(readFile(temp / "g.3.cso"), "stray");

    CliResult forced = runCliWith(with(args, "--force"));
    EXPECT_EQ(forced.code, 0) << forced.err;
    EXPECT_FALSE(stdfs::exists(temp / "g.3.cso"));
    CliResult verified = runCliWith({"verify", temp / "g.1.cso"});
    EXPECT_EQ(verified.code, 0) << verified.err;
    // The set was committed whole: its journal is gone and a repair finds nothing to do.
    CliResult repair = runCliWith({"repair", temp / "g.1.cso"});
    EXPECT_EQ(repair.code, 0) << repair.err;
    EXPECT_EQ(repair.out, "Nothing to repair: " + (temp / "g.cso") + " has no stopped replacement\n");
}

TEST(CliConvert, ASplitOutputNeedsAnExtensionToBeReadBackAsASet) {
    TempDir temp;
    makeImage(kTree).writeTo(temp / "game.iso");
    for (const char* out : {"game", "game."}) {
        CliResult r = runCliWith({"convert", temp / "game.iso", "--split", "--to", "cci", "-o", temp / out});
        EXPECT_EQ(r.code, 1) << out;
        EXPECT_NE(r.err.find("needs one to be read back as a set"), std::string::npos) << r.err;
    }
    EXPECT_EQ(std::distance(stdfs::directory_iterator(temp.path()), stdfs::directory_iterator()), 1);
}

TEST(CliConvert, TheSuccessLineNamesTheFilesWritten) {
    const struct Case {
        std::vector<std::string> args; // after the input
        const char* line;              // "@" is the temp dir and its separator
    } cases[] = {
        {{"--to", "cci", "--split"}, "ISO File successfully converted: @game.1.cci\n"},
        {{"--to", "cso", "--split"}, "ISO File successfully converted: @game.1.cso\n"},
        {{"-o", "@out.iso", "--split"}, "ISO File successfully converted: @out.iso\n"},
        {{"--to", "cci"}, "ISO File successfully converted: @game.cci\n"},
    };
    for (const Case& c : cases) {
        TempDir temp;
        makeImage(kTree).writeTo(temp / "game.iso");
        const std::string prefix = temp.path() + fs::separator();
        std::vector<std::string> args{"convert", temp / "game.iso"};
        for (const std::string& a : c.args) args.push_back(a[0] == '@' ? prefix + a.substr(1) : a);
        CliResult r = runCliWith(args);
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string line = c.line;
        EXPECT_EQ(r.out, line.substr(0, line.find('@')) + prefix + line.substr(line.find('@') + 1));
    }
}

} // namespace
} // namespace diskorra::test
