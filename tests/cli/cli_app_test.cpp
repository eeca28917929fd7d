// Command-line parsing, exit codes and how failures are reported.
#include "cli_run.hpp"
#include "cli/help_format.hpp"
#include "host/fs.hpp"
#include "support/host_reasons.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <vector>

namespace diskorra::test {
namespace {

TEST(CliUsage, UsageErrorsExitWithTwoAndSayWhat) {
    const std::vector<std::vector<std::string>> cases = {
        {},                                   // no verb
        {"unpack", "a.iso"},                  // unknown verb
        {"extract"},                          // IMAGE missing
        {"build"},                            // DIR missing
        {"list"},
        {"info"},
        {"--frobnicate", "list", "a.iso"},    // unknown option
        {"list", "a.iso", "--frobnicate"},
        {"-q", "--debug", "list", "a.iso"},   // the two switches exclude each other
        {"extract", "a.iso", "-q", "--debug"},
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        CliResult r = runCliWith(args);
        EXPECT_EQ(r.code, 2) << joined;
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(r.err.rfind("diskorra-cli: ", 0), 0u) << joined << "\n" << r.err;
        EXPECT_NE(r.err.find("--help"), std::string::npos) << joined;
        EXPECT_EQ(r.out, "") << joined;
    }
}

// The whole error text is compared, so the last two cases also prove that a word too far from
// every verb gets no suggestion. The leading -q shows that a switch before the verb does not hide
// the misspelt word.
TEST(CliUsage, AnUnknownVerbIsNamedWithTheNearestVerb) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"extarct", "a.iso"}, "unknown command \"extarct\"; did you mean \"extract\"?"},
        {{"-q", "biuld", "dir"}, "unknown command \"biuld\"; did you mean \"build\"?"},
        {{"lst", "a.iso"}, "unknown command \"lst\"; did you mean \"list\"?"},
        {{"unpack", "a.iso"}, "unknown command \"unpack\""},
        {{"x", "a.iso"}, "unknown command \"x\""},
    };
    for (const auto& [args, message] : cases) {
        CliResult r = runCliWith(args);
        EXPECT_EQ(r.code, 2) << message;
        EXPECT_EQ(r.err, "diskorra-cli: " + message + "\nRun with --help for more information.\n");
        EXPECT_EQ(r.out, "");
    }
    // Only the option's name is looked for here, leaving the rest of the wording free.
    CliResult option = runCliWith({"list", "a.iso", "--frobnicate"});
    EXPECT_EQ(option.code, 2);
    EXPECT_NE(option.err.find("--frobnicate"), std::string::npos) << "an unknown option is named: " << option.err;
}

TEST(CliUsage, HelpNamesEveryVerbAndSwitch) {
    CliResult r = runCliWith({"--help"});
    EXPECT_EQ(r.code, 0);
    for (const char* word : {"extract", "build", "list", "info", "--debug", "-q", "--version"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    // Help that was asked for is normal output, so the error stream must stay empty.
    EXPECT_EQ(r.err, "");
}

TEST(CliUsage, HelpOfAVerbDescribesItsArguments) {
    const std::pair<const char*, std::vector<const char*>> cases[] = {
        {"extract", {"IMAGE", "DIR", "--no-space-check", "-q", "--debug"}},
        {"build", {"DIR", "IMAGE", "-q", "--debug"}},
        {"list", {"IMAGE", "-q", "--debug"}},
        {"info", {"IMAGE", "-q", "--debug"}},
    };
    for (const auto& [verb, words] : cases) {
        CliResult r = runCliWith({verb, "--help"});
        EXPECT_EQ(r.code, 0) << verb;
        for (const char* word : words) EXPECT_NE(r.out.find(word), std::string::npos) << verb << " " << word;
    }
}

// The help is read in terminals and, as the manual page, by man: no line of
// it, the tool's or any verb's, runs past 80 columns.
TEST(CliUsage, HelpOfTheToolAndEveryVerbFitsEightyColumns) {
    // The empty string stands for the tool itself: no verb is pushed and --help is the only
    // argument.
    for (const char* verb : {"", "extract", "build", "list", "info", "hash", "verify", "get", "mount", "convert",
                             "repair"}) {
        std::vector<std::string> args;
        if (*verb) args.push_back(verb);
        args.push_back("--help");
        CliResult r = runCliWith(args);
        EXPECT_EQ(r.code, 0) << verb;
        // getline drops the newline, so the limit applies to the text alone; size counts bytes,
        // which equal columns only for ASCII.
        std::istringstream lines(r.out);
        std::string line;
        while (std::getline(lines, line)) EXPECT_LE(line.size(), 80u) << verb << ": " << line;
    }
}

// The width is inclusive: "exactly ten" has 11 characters and stays whole at 11. At width 9, "one
// two" fits with 7, but "three four" needs 10 and is broken. A word longer than the width is not
// cut but gets its own line, and a newline already in the text is kept even where the line has
// room left.
TEST(CliUsage, WrapTextBreaksAtSpacesWithinTheWidth) {
    const struct Case {
        std::string text;
        std::size_t width;
        std::string wrapped;
    } cases[] = {
        {"", 10, ""},
        {"short", 10, "short"},
        {"one two three four", 9, "one two\nthree\nfour"},
        {"exactly ten", 11, "exactly ten"},
        {"a unbreakableword b", 5, "a\nunbreakableword\nb"},
        {"kept\nbreak here", 20, "kept\nbreak here"},
    };
    for (const Case& c : cases) EXPECT_EQ(cli::wrapText(c.text, c.width), c.wrapped) << c.text;
}

TEST(CliUsage, VersionPrintsTheProgramAndItsVersion) {
    CliResult r = runCliWith({"--version"});
    EXPECT_EQ(r.code, 0);
    // Starting from a std::string makes + join text, as two character pointers cannot be added.
    EXPECT_EQ(r.out, std::string("diskorra-cli ") + DISKORRA_TEST_VERSION + "\n");
}

// An option with a fixed set of values takes their names alone (in any case),
// never the numbers they are stored as, and a refusal lists the names.
TEST(CliUsage, OptionsWithFixedValuesTakeOnlyTheirNamesAndListThem) {
    TempDir temp;
    makeDirs(temp / "content");
    writeFile(temp / "content/a.bin", "a");
    // The build cases need the content directory made above to exist, so that the accepted ones
    // can run to the end. none.iso is never created, yet exit code 2 is expected for it: the
    // option's value is refused before the image is looked for.
    const struct Case {
        std::vector<std::string> args;
        std::string error; // "" when taken
    } cases[] = {
        {{"build", temp / "content", temp / "zip.iso", "--to", "zip"}, "--to: unknown value \"zip\"; give iso, cci or cso"},
        {{"build", temp / "content", temp / "two.iso", "--to", "2"}, "--to: unknown value \"2\"; give iso, cci or cso"},
        {{"build", temp / "content", temp / "zero.iso", "--to", "0"}, "--to: unknown value \"0\"; give iso, cci or cso"},
        {{"build", temp / "content", temp / "tree.iso", "--layout", "tree"},
         "--layout: unknown value \"tree\"; give chain or console"},
        {{"build", temp / "content", temp / "one.iso", "--layout", "1"},
         "--layout: unknown value \"1\"; give chain or console"},
        {{"hash", temp / "none.iso", "--algo", "sha3"}, "--algo: unknown value \"sha3\"; give crc32, md5, sha1 or sha256"},
        {{"build", temp / "content", temp / "upper.iso", "--to", "CCI"}, ""},
        {{"build", temp / "content", temp / "chain.iso", "--layout=Chain"}, ""},
    };
    for (const Case& c : cases) {
        CliResult r = runCliWith(c.args);
        const std::string& written = c.args[2];
        if (c.error.empty()) {
            EXPECT_EQ(r.code, 0) << written << ": " << r.err;
            EXPECT_TRUE(fs::fileExists(written)) << written;
            // An accepted case has no error text to compare, so the checks for refusals are
            // skipped.
            continue;
        }
        EXPECT_EQ(r.code, 2) << c.error;
        // The full text is compared, which pins the order in which the names are listed as well.
        EXPECT_EQ(r.err, "diskorra-cli: " + c.error + "\nRun with --help for more information.\n");
        EXPECT_FALSE(fs::entryExists(written)) << written;
    }
    // What --to CCI wrote is a CCI image.
    EXPECT_EQ(readFile(temp / "upper.iso").substr(0, 4), "CCIM");
    // In help the names are joined with "|", unlike the sentence used in errors. Only the first
    // element spells out std::pair; the list takes its element type from it, and the braced ones
    // convert.
    for (const auto& [verb, names] : {std::pair{"convert", "iso|cci|cso"}, {"build", "chain|console"},
                                      {"hash", "crc32|md5|sha1|sha256"}}) {
        CliResult help = runCliWith({verb, "--help"});
        EXPECT_NE(help.out.find(names), std::string::npos) << verb << ":\n" << help.out;
    }
}

// These command lines parse correctly and fail only when the input is looked up, hence 1 and no
// hint about --help. The temporary directory is still empty, so extracting from it finds no
// images. Paths are repeated as typed, including the trailing slash in the last case.
TEST(CliFailures, MissingInputsExitWithOneAndNameThePath) {
    TempDir temp;
    const std::string missing = temp / "nowhere.iso";
    const std::string missingDir = temp / "nowhere";
    const std::string directory = temp.path();
    const struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"extract", missing}, "No such image file: " + missing},
        {{"list", missing}, "No such image file: " + missing},
        {{"info", missing}, "No such image file: " + missing},
        {{"extract", directory}, "No images in directory " + directory + " (-r searches its subdirectories)"},
        {{"build", missingDir}, "No such directory: " + missingDir},
        {{"build", missing + "/"}, "No such directory: " + missing + "/"},
    };
    for (const Case& c : cases) {
        CliResult r = runCliWith(c.args);
        EXPECT_EQ(r.code, 1) << c.args[0];
        EXPECT_EQ(r.err, "diskorra-cli: " + c.message + "\n");
        EXPECT_EQ(r.out, "");
    }
    // This is the image's name without its extension, checked after extract has been run on
    // nowhere.iso.
    EXPECT_FALSE(fs::directoryExists(temp / "nowhere")) << "a failed extract creates no target";
}

// Takes nothing: every write fails, as on a full disk.
class FullStreamBuf : public std::streambuf {
protected:
    // No buffer is set up, so a single character written to the stream arrives here, and eof makes
    // the stream set badbit.
    int_type overflow(int_type) override { return traits_type::eof(); }
    // Blocks of text come this way instead; a count of 0, less than was asked for, marks the
    // stream as failed too.
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(CliFailures, OutputThatCannotBeWrittenIsAFailure) {
    TempDir temp;
    MadeImage made = makeImage({fileNode("a.bin", "abc"), dirNode("d", {})});
    const std::string image = temp / "game.iso";
    made.writeTo(image);
    // Extract is among the cases because it also reports to standard output: even with its files
    // going to a directory, a lost report must give exit code 1.
    const std::vector<std::vector<std::string>> cases = {
        {"list", image},
        {"info", image},
        {"extract", image, temp / "out"},
    };
    for (const auto& args : cases) {
        // runCli is called directly so that the test can supply the output stream. argv only
        // points into the strings of args, which must therefore outlive the call.
        std::vector<const char*> argv{"diskorra-cli"};
        for (const std::string& a : args) argv.push_back(a.c_str());
        FullStreamBuf full;
        std::ostream out(&full);
        std::ostringstream err;
        int code = cli::runCli(static_cast<int>(argv.size()), argv.data(), out, err);
        EXPECT_EQ(code, 1) << args[0];
        // Comparing the whole error text also shows that the failure is reported just once,
        // however many writes were lost.
        EXPECT_EQ(err.str(), "diskorra-cli: Cannot write to standard output\n") << args[0];
    }
}

// Only the command-line tool adds the operating system's reason to the text.
TEST(CliFailures, HostFailuresCarryTheOperatingSystemsReason) {
    TempDir temp;
    makeDirs(temp / "content");
    writeFile(temp / "content/a.txt", "a");
    writeFile(temp / "content/game.iso", "an old image");
    // A name of 304 characters is over the 255 that common file systems allow for one path
    // component.
    const std::string longName = temp / (std::string(300, 'n') + ".iso");
    // The first two cases end in the system's own wording, which hostReason supplies so that the
    // test does not fix one platform's text. The third is refused by the tool itself; --force is
    // given there so that the existing file is not the reason for the refusal.
    const struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"build", temp / "content", temp / "no/dir/x.iso"},
         "Cannot create file " + (temp / "no/dir/x.iso") + ": " + hostReason(HostFailure::NoSuchDirectory)},
        {{"build", temp / "content", longName}, "Cannot create file " + longName + ": " + hostReason(HostFailure::NameTooLong)},
        {{"build", temp / "content", temp / "content/game.iso", "--force"},
         "Cannot open file " + (temp / "content/game.iso") + ": it is the target image, which lies in the content root"},
    };
    for (const Case& c : cases) {
        CliResult r = runCliWith(c.args);
        EXPECT_EQ(r.code, 1) << c.message;
        EXPECT_EQ(r.err, "diskorra-cli: " + c.message + "\n");
    }
    // Even with --force, the refusal has to come before the target is opened for writing, or the
    // old content would be lost.
    EXPECT_EQ(readFile(temp / "content/game.iso"), "an old image");
}

// The default image name is taken from the directory's own name, and "/" has none, so the message
// has to ask for IMAGE.
TEST(CliFailures, BuildingFromTheRootDirectoryNeedsAnImageName) {
    CliResult r = runCliWith({"build", "/"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("give IMAGE"), std::string::npos) << r.err;
}

} // namespace
} // namespace diskorra::test
