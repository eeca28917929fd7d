// Each verb end to end on small images, in-process.
#include "builder/create_iso.hpp"
#include "cli/sizes.hpp"
#include "cli_run.hpp"
#include "extract/extract_iso.hpp"
#include "host/fs.hpp"
#include "support/container_writer.hpp"
#include "support/host_reasons.hpp"
#include "support/image_maker.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

namespace diskorra::test {
namespace {

// 0x18300000 is 405798912 bytes, or 387 MiB. The info test writes an image at this offset and
// expects both spellings of the number in the output.
constexpr std::int64_t kFullDiscPartition = 0x18300000;
constexpr std::uint64_t kTicksPerSecond = 10'000'000;
// Windows file times count 100 ns ticks from 1601, so this is the 11,644,473,600 seconds between
// 1601 and 1970 multiplied by kTicksPerSecond. A Unix time becomes a file time by multiplying it
// by kTicksPerSecond and adding this.
constexpr std::uint64_t kUnixEpochTicks = 116'444'736'000'000'000;

// Nested and empty directories, an empty file, a file over one copy chunk.
std::vector<Node> sampleTree() {
    // The success lines checked below depend on this tree: 4 files holding 5000 + 5 + 0 + 49163 =
    // 54168 bytes. The order is deliberately not alphabetical (zero.dat comes before big.bin), and
    // the list test expects it back as written here, so a change here has to be carried into those
    // expectations.
    return {
        fileNode("a.bin", patternBytes(5000, 1)),
        dirNode("docs", {fileNode("readme.txt", "hello"), dirNode("empty", {})}),
        fileNode("zero.dat", ""),
        fileNode("big.bin", patternBytes(3 * 16384 + 11, 2)),
    };
}

// A content tree on disk and an image of it built by the builder.
struct BuiltImage {
    // Must stay the first member: members are initialised in declaration order, and the two paths
    // below are computed from it.
    TempDir temp;
    std::string content = temp / "content";
    // The image lies beside the content directory and shares its stem, so the default extract
    // target of this image is the content tree itself, which is not empty. Tests that want a free
    // default directory copy the image to another name first.
    std::string image = temp / "content.iso";
    BuiltImage() {
        makeDirs(content);
        // The tree has to be on disk before createISO runs, since the builder reads it from there.
        writeTree(content, sampleTree());
        NullReportSink sink;
        createISO(image, content, sink);
    }
};

// Sums file data recursively. A directory adds what its children hold and nothing for its own
// table, so docs counts as 5 bytes and an empty directory as 0, which is how the success lines
// count.
std::int64_t treeBytes(const std::vector<Node>& nodes) {
    std::int64_t total = 0;
    for (const Node& n : nodes) total += n.directory ? treeBytes(n.children) : std::int64_t(n.data.size());
    return total;
}

// Splits at newlines and drops them. A last line without a newline still counts, blank lines are
// kept, and empty text gives no lines at all. A carriage return stays part of its line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// The success line names the target ending in one separator, the host's own.
TEST(CliExtract, RecreatesTheTreeInTheGivenDirectory) {
    const std::string sep(1, fs::separator());
    const std::pair<const char*, std::string> cases[] = {
        {"out", "out" + sep},
        {"out/", "out" + sep},
        {"out//", "out" + sep},
    };
    // A new BuiltImage for each spelling keeps the target missing at the start, so one case cannot
    // pass on files left by the one before.
    for (const auto& [given, shown] : cases) {
        BuiltImage built;
        const std::string target = built.temp / given;
        CliResult r = runCliWith({"extract", built.image, target});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "ISO File successfully extracted. (to " + (built.temp / shown) + ", 4 files, " +
                             cli::humanBytes(treeBytes(sampleTree())) + ")\n");
        EXPECT_EQ(r.err, "");
        // The tree is read back through the plain name whatever was typed, which shows that
        // trailing separators did not lead to another directory.
        EXPECT_EQ(readTree(built.temp / "out"), normalised(sampleTree()));
    }
}

TEST(CliExtract, CreatesTheTargetWhenMissingOrUsesTheDefaultBesideTheImage) {
    const struct Case {
        const char* given; // "" for the default
        const char* expected;
    } cases[] = {
        {"deep/er/target", "deep/er/target"},
        {"existing", "existing"},
        {"slashed/", "slashed"},
    };
    // The three cases cover a target with two missing parents, one that is already there and
    // empty, and one typed with a trailing slash that must end up at the plain name.
    for (const Case& c : cases) {
        BuiltImage built;
        makeDirs(built.temp / "existing");
        std::vector<std::string> args{"extract", built.image};
        if (*c.given) args.push_back(built.temp / c.given);
        CliResult r = runCliWith(args);
        ASSERT_EQ(r.code, 0) << c.given << ": " << r.err;
        EXPECT_EQ(readTree(built.temp / c.expected), normalised(sampleTree())) << c.given;
    }
}

// The default directory is used when it is missing or empty; when it holds
// something (as after "build game/" then "extract game.iso") it is refused.
TEST(CliExtract, TheDefaultDirectoryMustBeMissingOrEmpty) {
    for (bool exists : {false, true}) {
        BuiltImage built;
        // Under its own name, content.iso would default to the filled content directory. The copy
        // defaults to "game", which this loop can leave missing or create empty.
        std::filesystem::copy_file(built.image, built.temp / "game.iso");
        if (exists) makeDirs(built.temp / "game");
        CliResult r = runCliWith({"extract", built.temp / "game.iso"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(readTree(built.temp / "game"), normalised(sampleTree()));
    }
    // From here on the image keeps its own name, so its default directory is the content tree it
    // was built from, and that is not empty.
    BuiltImage built;
    const std::vector<Node> before = readTree(built.content);
    CliResult r = runCliWith({"extract", built.image});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "diskorra-cli: The default target directory " + built.content +
                         " exists and is not empty; to extract into it anyway, name it: diskorra-cli extract " +
                         built.image + " " + built.content + "\n");
    // Comparing the whole tree with the earlier reading shows that the refusal came before
    // anything was written, not just that the exit code was 1.
    EXPECT_EQ(readTree(built.content), before);
    // This is the same directory as in the refused run. Passing it as an argument is all that
    // lifts the refusal, as the message tells the user.
    CliResult named = runCliWith({"extract", built.image, built.content});
    EXPECT_EQ(named.code, 0) << "a directory the user names is used as it is: " << named.err;
}

// The default directory of an image is named after it, and that of a split
// set's part after the set, as convert names the set's output.
TEST(CliExtract, TheDefaultDirectoryIsNamedAfterTheImageOrItsSet) {
    // In the second and third cases two endings go: "dump.1.iso" loses ".iso" and then the part
    // number ".1", giving "dump". The third shows that the extension matches in upper case and
    // that a space in the name survives.
    const struct Case {
        const char* image; // the built image copied to this name
        const char* expected;
    } cases[] = {
        {"usb/game.iso", "usb/game"},
        {"usb/dump.1.iso", "usb/dump"},
        {"usb/Dump Disc.1.ISO", "usb/Dump Disc"},
    };
    for (const Case& c : cases) {
        BuiltImage built;
        makeDirs(built.temp / "usb");
        std::filesystem::copy_file(built.image, built.temp / c.image);
        CliResult r = runCliWith({"-q", "extract", built.temp / c.image});
        ASSERT_EQ(r.code, 0) << c.image << ": " << r.err;
        EXPECT_EQ(readTree(built.temp / c.expected), normalised(sampleTree())) << c.image;
    }
}

TEST(CliExtract, WrongMagicFailsWithTheNoticeAndLeavesNoNewDirectory) {
    TempDir temp;
    // The magic is expected at 0x10000, which is 32 sectors of 2048 bytes. This image has that
    // sector in full, but the last of the 20 magic bytes is B where A belongs, so a comparison
    // that stopped one byte early would accept it.
    std::string nearMiss(0x10000 + 2048, '\0');
    nearMiss.replace(0x10000, 20, "MICROSOFT*XBOX*MEDIB");
    const std::pair<const char*, std::string> images[] = {
        {"near.iso", nearMiss},
        {"short.iso", std::string(100, 'x')},
        {"lower.iso", std::string(0x10000, '\0') + "microsoft*xbox*media"},
    };
    // The other two images fail differently: short.iso ends after 100 bytes, long before the
    // magic's offset, and lower.iso has the right letters in the wrong case and ends directly
    // after them.
    for (const auto& [name, bytes] : images) {
        const std::string image = temp / name;
        writeFile(image, bytes);
        CliResult r = runCliWith({"extract", image});
        EXPECT_EQ(r.code, 1) << name;
        EXPECT_EQ(r.err, "diskorra-cli: " + image + ": Not a valid XBOX ISO File. Please check your filename.\n");
        EXPECT_EQ(r.out, "");
        // Without its extension the image path is the default target, for example "near" for
        // near.iso, so nothing may have been created there.
        EXPECT_FALSE(std::filesystem::exists(fs::stripExtension(image))) << name;

        r = runCliWith({"extract", image, temp / "new/target"});
        EXPECT_EQ(r.code, 1) << name;
        // The parent is checked rather than the target, because a run that created both levels has
        // to leave neither behind.
        EXPECT_FALSE(std::filesystem::exists(temp / "new")) << name;
    }
    // A directory that was there before stays.
    makeDirs(temp / "kept");
    EXPECT_EQ(runCliWith({"extract", temp / "near.iso", temp / "kept"}).code, 1);
    EXPECT_TRUE(fs::directoryExists(temp / "kept"));
}

TEST(CliExtract, ACorruptImageFailsNamingItAndLeavesNoEmptyNewDirectory) {
    TempDir temp;
    MadeImage made = makeImage(sampleTree());
    // The root table's sector lies far beyond the end of the image.
    made.putU32(0x10000 + 20, 0x00FFFFFF);
    const std::string image = temp / "corrupt.iso";
    made.writeTo(image);
    CliResult r = runCliWith({"extract", image, temp / "new/target"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("diskorra-cli: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(image), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    // As with a wrong magic, both new levels must be gone, although here the failure comes after
    // the image has been recognised.
    EXPECT_FALSE(std::filesystem::exists(temp / "new"));
}

TEST(CliExtract, ATargetThatIsAFileIsRefused) {
    BuiltImage built;
    writeFile(built.temp / "plain", "x");
    CliResult r = runCliWith({"extract", built.image, built.temp / "plain"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "diskorra-cli: Not a directory: " + built.temp / "plain" + "\n");
}

TEST(CliBuild, BuildsAnImageThatExtractsBackToTheTree) {
    const struct Case {
        const char* dirArg;   // relative to the temp dir
        const char* imageArg; // "" for the default
        const char* expected;
    } cases[] = {
        {"content", "", "content.iso"},
        {"content/", "", "content.iso"},
        {"content", "out/named.iso", "out/named.iso"},
    };
    for (const Case& c : cases) {
        TempDir temp;
        makeDirs(temp / "content");
        // The build verb does not create missing parents of the image, as the next test shows, so
        // the directory for the third case has to exist beforehand.
        makeDirs(temp / "out");
        writeTree(temp / "content", sampleTree());
        std::vector<std::string> args{"build", temp / c.dirArg};
        if (*c.imageArg) args.push_back(temp / c.imageArg);
        CliResult r = runCliWith(args);
        ASSERT_EQ(r.code, 0) << c.dirArg << ": " << r.err;
        // With an image argument the success line repeats it as given. Without one, args holds
        // just the verb and the directory, and the line names the default path beside that
        // directory.
        std::string named = args.size() > 2 ? args[2] : (temp / c.expected);
        EXPECT_EQ(r.out, "ISO File successfully created. (" + named + ", 4 files, " +
                             cli::humanBytes(treeBytes(sampleTree())) + ")\n");
        EXPECT_EQ(r.err, "");

        NullReportSink sink;
        makeDirs(temp / "back");
        // The library function is called directly instead of the extract verb, so a failure here
        // points at the built image and not at the command line's handling of extract.
        ASSERT_NO_THROW(extractISO(temp / c.expected, temp / "back", sink)) << c.dirArg;
        EXPECT_EQ(readTree(temp / "back"), normalised(sampleTree())) << c.dirArg;
    }
}

TEST(CliBuild, FailuresOfTheBuilderExitWithOneAndItsText) {
    TempDir temp;
    makeDirs(temp / "content");
    writeFile(temp / "content/a.txt", "a");
    // Two levels of the path are missing. The error names the whole image path, and hostReason
    // supplies the reason text because its wording depends on the host.
    const std::string image = temp / "missing/dir/x.iso";
    CliResult r = runCliWith({"build", temp / "content", image});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "diskorra-cli: Cannot create file " + image + ": " + hostReason(HostFailure::NoSuchDirectory) + "\n");
    EXPECT_EQ(r.out, "");
}

// Ctrl-C during a run: the operation stops at its next block, the old output
// stays, no temporary file is left, the line is wiped, and the exit code is 130.
TEST(CliInterrupt, AStoppedOperationExitsWith130AndLeavesTheOldOutput) {
    BuiltImage built;
    writeFile(built.temp / "old.iso", "an old image");
    makeDirs(built.temp / "target");
    makeDirs(built.temp / "got");
    // Extract is the one verb here whose message gets an addition, because it writes straight into
    // a tree the user named and a stop leaves that tree partly filled. The other cases expect the
    // bare message.
    const std::string incomplete = ": the target directory " + built.temp / "target" + " holds an incomplete tree";
    const struct Case {
        std::vector<std::string> args;
        std::string dir;  // where a temporary file could be left
        std::string left; // what the message says the run left behind
    } cases[] = {
        {{"build", built.content, built.temp / "old.iso", "--force"}, built.temp.path(), ""},
        {{"extract", built.image, built.temp / "target"}, built.temp / "target", incomplete},
        {{"convert", built.image, "-o", built.temp / "old.iso", "--force"}, built.temp.path(), ""},
        {{"convert", built.image, "-o", built.temp / "old.iso", "--to", "cci", "--force"}, built.temp.path(), ""},
        {{"get", built.image, "big.bin", "docs", "-C", built.temp / "got"}, built.temp / "got", ""},
    };
    // All cases share one BuiltImage, and the same paths are used again for each stop. The extract
    // target may thus hold files from an earlier stopped run, which is accepted because the
    // directory is named explicitly.
    for (const Case& c : cases) {
        // The callback answers true from question allowed + 1 onwards: with 3, questions 1 to 3
        // let the run continue and the fourth stops it. With 8, a verb has to ask at least nine
        // times, or it would finish and return 0 instead of 130. A smaller sample tree could break
        // that.
        for (int allowed : {0, 3, 8}) {
            int asked = 0;
            std::vector<std::string> args = c.args;
            args.insert(args.begin(), "diskorra-cli");
            std::vector<const char*> argv;
            // The pointers refer to the strings in args, so the program name has to be inserted
            // before this loop, and args must not change until runCli has returned.
            for (const std::string& a : args) argv.push_back(a.c_str());
            std::ostringstream out, err;
            int code = cli::runCli(int(argv.size()), argv.data(), out, err, cli::TerminalInfo{true, 80},
                                   [&] { return ++asked > allowed; });
            SCOPED_TRACE(c.args[0] + " stopped after " + std::to_string(allowed) + " questions");
            EXPECT_EQ(code, 130);
            EXPECT_EQ(out.str(), "");
            // The terminal is simulated so that a progress line can be drawn. What remains on
            // screen must be the message and the empty line after it, with no rest of the progress
            // text before or behind it.
            EXPECT_EQ(screenLines(err.str()),
                      (std::vector<std::string>{"diskorra-cli: Operation cancelled" + c.left, ""}));
            EXPECT_EQ(readFile(built.temp / "old.iso"), "an old image");
            // The search is recursive because files can be written below the given directory, as
            // with docs for extract and get.
            for (const auto& entry : std::filesystem::recursive_directory_iterator(c.dir))
                EXPECT_FALSE(entry.path().filename().string().ends_with(".part")) << entry.path();
        }
    }
}

// The verbs that only read stop at their next entry or block too.
TEST(CliInterrupt, ReadingVerbsStopWith130) {
    BuiltImage built;
    // The "-C -" form of get names no directory for the file. Standard output is not compared in
    // this test, so whatever a verb printed before it stopped is allowed.
    std::vector<std::vector<std::string>> cases = {
        {"list", built.image}, {"info", built.image}, {"verify", built.image}, {"hash", built.image},
        {"get", built.image, "big.bin", "-C", "-"},
    };
#ifdef DISKORRA_TEST_FUSE
    // mount reads the whole tree before it mounts anything: stopped then, it
    // mounts nothing. Once mounted, an interrupt is how a foreground mount ends.
    makeDirs(built.temp / "mnt");
    cases.push_back({"mount", "-f", built.image, built.temp / "mnt"});
#endif
    for (const std::vector<std::string>& args : cases) {
        // The limits are lower than in the test above, so a verb has to ask three times rather
        // than nine. The sample tree has just six entries, which leaves little room for raising
        // them.
        for (int allowed : {0, 2}) {
            SCOPED_TRACE(args[0] + " stopped after " + std::to_string(allowed) + " questions");
            int asked = 0;
            std::vector<const char*> argv = {"diskorra-cli"};
            for (const std::string& a : args) argv.push_back(a.c_str());
            std::ostringstream out, err;
            int code = cli::runCli(int(argv.size()), argv.data(), out, err, cli::TerminalInfo{true, 80},
                                   [&] { return ++asked > allowed; });
            EXPECT_EQ(code, 130);
            EXPECT_EQ(screenLines(err.str()), (std::vector<std::string>{"diskorra-cli: Operation cancelled", ""}));
        }
    }
}

TEST(CliSwitches, QuietPrintsNothingOnSuccessEvenOnATerminal) {
    BuiltImage built;
    // A terminal is passed so that the empty stderr proves something: without one, no progress
    // line would be drawn even without the switch.
    const cli::TerminalInfo terminal{true, 80};
    const std::vector<std::vector<std::string>> cases = {
        {"-q", "extract", built.image, built.temp / "q1"},
        {"extract", "--quiet", built.image, built.temp / "q2"},
        {"build", built.content, built.temp / "q.iso", "-q"},
    };
    // The switch is tried before the verb, between the verb and its operands, and last, in both
    // its short and long forms.
    for (const auto& args : cases) {
        CliResult r = runCliWith(args, terminal);
        EXPECT_EQ(r.code, 0) << args[0] << " " << args[1] << ": " << r.err;
        EXPECT_EQ(r.out, "") << args[0] << " " << args[1];
        EXPECT_EQ(r.err, "") << args[0] << " " << args[1];
    }
    // Errors still show.
    CliResult r = runCliWith({"-q", "extract", built.temp / "none.iso"}, terminal);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("No such image file"), std::string::npos);
}

TEST(CliSwitches, DebugWritesTheTraceToStderr) {
    BuiltImage built;
    const struct Case {
        std::vector<std::string> args;
        std::vector<std::string> expectedLines;
    } cases[] = {
        {{"--debug", "extract", built.image, built.temp / "d"},
         {"==> processRoot: Found Magic String \"MICROSOFT*XBOX*MEDIA\"",
          "==> processRoot: Filename     : readme.txt", "==> processRoot: Finished recursion"}},
        {{"build", built.content, built.temp / "d.iso", "--debug"}, {"==> createISO: Writing File \"a.bin\""}},
    };
    for (const Case& c : cases) {
        CliResult r = runCliWith(c.args);
        ASSERT_EQ(r.code, 0) << r.err;
        std::vector<std::string> got = lines(r.err);
        // The trace must contain each expected text as a whole line, not as part of one. Order and
        // further lines are not checked, so new trace output does not break the test.
        for (const std::string& line : c.expectedLines)
            EXPECT_NE(std::find(got.begin(), got.end(), line), got.end()) << line << "\n" << r.err;
        EXPECT_EQ(r.err.find('\r'), std::string::npos) << "no progress line without a terminal";
    }
    // Without the switch, no trace.
    CliResult r = runCliWith({"extract", built.image, built.temp / "n"});
    EXPECT_EQ(r.err, "");
}

TEST(CliProgress, ExtractAndBuildDrawAProgressLineOnATerminalAndClearIt) {
    BuiltImage built;
    const cli::TerminalInfo terminal{true, 100};
    const struct Case {
        std::vector<std::string> args;
        const char* status;
    } cases[] = {
        {{"extract", built.image, built.temp / "p"}, "Extracting Files from XBox ISO..."},
        {{"build", built.content, built.temp / "p.iso"}, "Analyzing Root Directory."},
    };
    for (const Case& c : cases) {
        CliResult r = runCliWith(c.args, terminal);
        ASSERT_EQ(r.code, 0) << r.err;
        // The carriage return in the search text matters: it shows that the status starts at the
        // left edge and redraws the line in place.
        EXPECT_NE(r.err.find('\r' + std::string(c.status)), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), std::string::npos) << "one redrawn line";
        EXPECT_EQ(screenLines(r.err), std::vector<std::string>{""}) << "the line is blanked at the end";
    }
}

TEST(CliProgress, AFailureClearsTheLineBeforeItsMessage) {
    TempDir temp;
    makeDirs(temp / "content");
    writeFile(temp / "content/a.txt", "a");
    const std::string image = temp / "missing/x.iso";
    // The builder scans the content before it creates the image. The missing parent directory
    // therefore causes a failure at a moment when the progress line is already on screen.
    CliResult r = runCliWith({"build", temp / "content", image}, cli::TerminalInfo{true, 80});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find('\r'), std::string::npos) << "the scan drew the line before the image was created";
    const std::vector<std::string> expected = {
        "diskorra-cli: Cannot create file " + image + ": " + hostReason(HostFailure::NoSuchDirectory), ""};
    EXPECT_EQ(screenLines(r.err), expected);
}

TEST(CliList, PrintsEveryEntryWithItsSize) {
    TempDir temp;
    // The image comes from the test's own maker rather than the builder, because made.tables gives
    // the table size of each directory, keyed by its path.
    MadeImage made = makeImage(sampleTree());
    const std::string image = temp / "game.iso";
    made.writeTo(image);
    CliResult r = runCliWith({"list", image});
    ASSERT_EQ(r.code, 0) << r.err;
    // Right-aligns the size in ten columns and adds two spaces, so 5000 gets six spaces in front.
    // Sizes must have at most ten digits, since the subtraction is unsigned and would wrap.
    auto line = [](std::uint64_t size, const std::string& path) {
        std::string number = std::to_string(size);
        return std::string(10 - number.size(), ' ') + number + "  " + path;
    };
    // A directory comes before its children and ends in a slash. Its size is that of its own
    // table, not of its files, and is 0 when it is empty.
    const std::vector<std::string> expected = {
        line(5000, "a.bin"),
        line(made.tables.at("docs").size, "docs/"),
        line(5, "docs/readme.txt"),
        line(0, "docs/empty/"),
        line(0, "zero.dat"),
        line(3 * 16384 + 11, "big.bin"),
    };
    EXPECT_EQ(lines(r.out), expected);
    EXPECT_EQ(r.err, "");
}

TEST(CliList, NamesAreShownAsUtf8) {
    TempDir temp;
    const std::string image = temp / "names.iso";
    makeImage({dirNode("Caf\xE9", {fileNode("\x80uro.txt", "1")})}).writeTo(image); // Windows-1252 bytes
    CliResult r = runCliWith({"list", image});
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> got = lines(r.out);
    ASSERT_EQ(got.size(), 2u) << r.out;
    EXPECT_EQ(got[0].substr(12), "Caf\xC3\xA9/");
    EXPECT_EQ(got[1].substr(12), "Caf\xC3\xA9/\xE2\x82\xACuro.txt");
}

TEST(CliList, ControlCharactersInNamesCannotBreakLinesOrDriveTheTerminal) {
    TempDir temp;
    const std::string image = temp / "odd.iso";
    // 0x9D has no Windows-1252 character and becomes U+009D, a C1 control (OSC).
    makeImage({fileNode("two\nlines", "1"), fileNode("esc\x1b[2J", "22"), fileNode("osc\x9D" "2;t", "333")}).writeTo(image);
    CliResult r = runCliWith({"list", image});
    ASSERT_EQ(r.code, 0) << r.err;
    // One question mark stands for one control character, not one byte: U+009D takes two bytes in
    // UTF-8 and still appears as a single mark.
    const std::vector<std::string> expected = {"         1  two?lines", "         2  esc?[2J", "         3  osc?2;t"};
    EXPECT_EQ(lines(r.out), expected);
}

#ifndef _WIN32
// Windows file names cannot hold control characters.
TEST(PosixCliExtract, ControlCharactersInNamesLeaveTheProgressLineOneLine) {
    TempDir temp;
    const std::string image = temp / "odd.iso";
    makeImage({fileNode("two\nlines", "1"), fileNode("esc\x1b[2J", "22")}).writeTo(image);
    CliResult r = runCliWith({"extract", image, temp / "out"}, cli::TerminalInfo{true, 80});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("Extracting \"esc?[2J\"."), std::string::npos) << r.err;
    // Neither raw control character may reach the terminal: a newline would leave the old line
    // behind, and an escape would start a control sequence.
    EXPECT_EQ(r.err.find_first_of("\n\x1b"), std::string::npos) << r.err;
    EXPECT_EQ(screenLines(r.err), std::vector<std::string>{""}) << "the line is blanked at the end";
    EXPECT_EQ(readFile(temp / "out/esc\x1b[2J"), "22") << "the file keeps its real name";
}
#endif

TEST(CliFailures, ControlCharactersInAFailedPathAreShownAsQuestionMarks) {
    TempDir temp;
    // No such file exists, so the path reaches the user through the error message instead of a
    // listing. The message must replace the escape character there too.
    CliResult r = runCliWith({"info", temp / "esc\x1b[2J.iso"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "diskorra-cli: No such image file: " + temp / "esc?[2J.iso" + "\n");
}

TEST(CliInfo, ShowsTheVolumeDescriptorOfPlainAndFullDiscImages) {
    TempDir temp;
    // The tick count is 1,078,144,205 seconds times 10,000,000 plus the epoch offset, which is
    // 127,226,178,050,000,000.
    const std::uint64_t fileTime = kUnixEpochTicks + 1'078'144'205 * kTicksPerSecond; // 2004-03-01T12:30:05Z
    MadeImage made = makeImage(sampleTree(), Layout::Chain, fileTime);
    const struct Case {
        const char* name;
        std::int64_t partition;
        const char* offsetText;
    } cases[] = {
        {"plain.iso", 0, "0 (0x0)"},
        {"disc.iso", kFullDiscPartition, "405798912 (0x18300000)"},
    };
    for (const Case& c : cases) {
        const std::string image = temp / c.name;
        // The same image is written at two offsets. Its root table sector reads 264 both times, so
        // sectors are counted from the start of the partition and not of the file.
        made.writeTo(image, c.partition);
        CliResult r = runCliWith({"info", image});
        ASSERT_EQ(r.code, 0) << c.name << ": " << r.err;
        const std::vector<std::string> expected = {
            std::string("Partition offset:  ") + c.offsetText,
            "Root table sector: 264",
            "Root table size:   " + std::to_string(made.tables.at("").size),
            "Created:           2004-03-01T12:30:05Z",
            "Image size:        " + std::to_string(std::filesystem::file_size(image)),
            "Container:         plain",
            "Parts:             1",
            "Stored size:       " + std::to_string(std::filesystem::file_size(image)),
            "Title:             no title",
            std::string("Image kind:        ") + (c.partition > 0 ? "full-disc dump" : "plain image"),
        };
        // Where the image runs follows (tests/cli/info_test.cpp).
        std::vector<std::string> got = lines(r.out);
        // There must be more lines than the expected ones, so the resize below can just cut the
        // rest off and never pads a short output with empty strings.
        ASSERT_GT(got.size(), expected.size()) << c.name;
        got.resize(expected.size());
        EXPECT_EQ(got, expected) << c.name;
    }
}

TEST(CliInfo, SaysWhatTheImageIsStoredIn) {
    TempDir temp;
    // Both stored forms are made from these bytes, so the image size shown must be this length
    // each time. The stored size differs: for cci it is the length of the container file, for the
    // split set the sum of its parts.
    const std::string image = makeImage(sampleTree()).bytes;
    const std::string cci = makeCci(image);
    writeFile(temp / "game.cci", cci);
    const std::vector<std::string> parts = splitBytes(image, 0x40000);
    writeParts(temp.path(), "split", "iso", parts);
    const struct Case {
        std::string path;
        std::string lines;
    } cases[] = {
        {temp / "game.cci", "Container:         cci\nParts:             1\nStored size:       " + std::to_string(cci.size())},
        // Named by the set's name, which only its parts carry.
        {temp / "split.iso", "Container:         split\nParts:             " + std::to_string(parts.size()) +
                                 "\nStored size:       " + std::to_string(image.size())},
        // The loaders match a part's extension in any case, and so does the set's name.
        {temp / "split.ISO", "Container:         split\nParts:             " + std::to_string(parts.size()) +
                                 "\nStored size:       " + std::to_string(image.size())},
    };
    for (const Case& c : cases) {
        CliResult r = runCliWith({"info", c.path});
        ASSERT_EQ(r.code, 0) << c.path << ": " << r.err;
        // The four lines are searched as one piece, so their order and the absence of lines
        // between them are checked as well.
        EXPECT_NE(r.out.find("Image size:        " + std::to_string(image.size()) + "\n" + c.lines + "\n"),
                  std::string::npos)
            << r.out;
    }
}

TEST(CliInfo, ShowsTheBuildTimeOfABuiltImage) {
    TempDir temp;
    makeDirs(temp / "content");
    writeFile(temp / "content/a.txt", "a");
    const std::uint64_t seconds = 1'700'000'000;
    {
        // SOURCE_DATE_EPOCH holds seconds since 1970. The block confines the variable to the
        // build, so the time shown afterwards has to come from the image.
        ScopedEnv epoch("SOURCE_DATE_EPOCH", std::to_string(seconds));
        ASSERT_EQ(runCliWith({"-q", "build", temp / "content"}).code, 0);
    }
    CliResult r = runCliWith({"info", temp / "content.iso"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Created:           2023-11-14T22:13:20Z\n"), std::string::npos) << r.out;
}

TEST(CliReaders, ListAndInfoRefuseWhatIsNoImage) {
    TempDir temp;
    const std::string image = temp / "nothing.iso";
    // The file is long enough to hold the whole sector at 0x10000, so the refusal comes from the
    // missing magic and not from a read past the end.
    writeFile(image, std::string(0x10000 + 2048, '\0'));
    for (const char* verb : {"list", "info"}) {
        CliResult r = runCliWith({verb, image});
        EXPECT_EQ(r.code, 1) << verb;
        EXPECT_EQ(r.err.rfind("diskorra-cli: ", 0), 0u) << verb << ": " << r.err;
        EXPECT_NE(r.err.find(image), std::string::npos) << verb << ": " << r.err;
    }
}

} // namespace
} // namespace diskorra::test
