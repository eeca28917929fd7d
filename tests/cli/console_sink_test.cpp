// The tool's report sink: progress line, trace lines, notices.
#include "cli/cli_context.hpp"
#include "cli/console_sink.hpp"
#include "cli_run.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace diskorra::cli {
namespace {

// The line the cursor is on after the output.
std::string screenLine(const std::string& output) { return test::screenLines(output).back(); }

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(ConsoleSink, RedrawsOneLineWithStatusDetailAndPercentOnATerminal) {
    std::ostringstream err;
    ConsoleSink sink(err, true, false, 80);
    sink.setStatus("Extracting Files from XBox ISO...");
    sink.setDetail("Extracting \"default.xbe\".");
    sink.refresh();
    EXPECT_EQ(screenLine(err.str()), "Extracting Files from XBox ISO... | Extracting \"default.xbe\".");

    sink.setProgressMax(40);
    sink.setProgressPosition(0);
    EXPECT_EQ(screenLine(err.str()), "Extracting Files from XBox ISO... | Extracting \"default.xbe\". | 0%");
    sink.setProgressPosition(20);
    EXPECT_EQ(screenLine(err.str()), "Extracting Files from XBox ISO... | Extracting \"default.xbe\". | 50%");

    // A shorter line must blank what the longer one left.
    sink.setStatus("Writing");
    sink.setDetail("x");
    sink.setProgressMax(0);
    sink.refresh();
    EXPECT_EQ(screenLine(err.str()), "Writing | x");
    EXPECT_EQ(err.str().find('\n'), std::string::npos) << "the progress line never starts a new line";

    sink.finish();
    EXPECT_EQ(screenLine(err.str()), "");
}

TEST(ConsoleSink, StatusWithoutRefreshWaitsForTheNextDraw) {
    std::ostringstream err;
    ConsoleSink sink(err, true, false, 80);
    sink.setStatus("Extracting Files from XBox ISO...");
    EXPECT_EQ(err.str(), "");
    sink.refresh();
    EXPECT_EQ(screenLine(err.str()), "Extracting Files from XBox ISO...");
}

TEST(ConsoleSink, DrawsNothingWhenNotATerminal) {
    std::ostringstream err;
    {
        ConsoleSink sink(err, false, false, 80);
        sink.setStatus("status");
        sink.setDetail("detail");
        sink.setProgressMax(10);
        sink.setProgressPosition(5);
        sink.refresh();
        sink.debugLog("==> processRoot: Entry @ 540672");
        sink.finish();
    }
    EXPECT_EQ(err.str(), "");
}

TEST(ConsoleSink, KeepsTheLineNarrowerThanTheTerminal) {
    const std::string longName(200, 'n');
    for (int columns : {10, 20, 40, 80}) {
        std::ostringstream err;
        ConsoleSink sink(err, true, false, columns);
        sink.setStatus("Extracting Files from XBox ISO...");
        sink.setDetail("Extracting \"" + longName + "\".");
        sink.setProgressMax(4);
        sink.setProgressPosition(1);
        std::string line = screenLine(err.str());
        EXPECT_LT(line.size(), static_cast<std::size_t>(columns)) << columns;
        EXPECT_FALSE(line.empty()) << columns;
        // Where there is room, the name gives way and status and percent stay whole.
        if (columns == 80) {
            EXPECT_EQ(line.rfind("Extracting Files from XBox ISO... | Extracting ", 0), 0u) << line;
            EXPECT_NE(line.find("...nnn"), std::string::npos) << line;
            EXPECT_TRUE(endsWith(line, "nnn\". | 25%")) << line;
        }
    }
}

TEST(ConsoleSink, ALongStatusLeavesTheDetailRoomToBeRead) {
    std::ostringstream err;
    ConsoleSink sink(err, true, false, 45);
    sink.setStatus("Processing Directory \"/srv/content/a/very/long/path/sub\".");
    sink.setDetail("Injecting File \"movie.bin\".");
    sink.setProgressMax(100);
    sink.setProgressPosition(13);
    std::string line = screenLine(err.str());
    EXPECT_LT(line.size(), 45u) << line;
    EXPECT_EQ(line.rfind("Proc", 0), 0u) << line;
    EXPECT_NE(line.find("/sub\". | Inj"), std::string::npos) << line;
    EXPECT_TRUE(endsWith(line, ".bin\". | 13%")) << line;
}

TEST(ConsoleSink, CutsNamesOnCharacterBoundaries) {
    std::ostringstream err;
    ConsoleSink sink(err, true, false, 20);
    sink.setStatus("S");
    sink.setDetail("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                   "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"); // 20 x U+00E9
    sink.refresh();
    std::string out = err.str();
    // 15 columns for the name: 4 characters, "...", 8 characters.
    auto repeated = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += "\xC3\xA9";
        return text;
    };
    std::string expected = "S | " + repeated(4) + "..." + repeated(8);
    EXPECT_EQ(out, "\r" + expected);
}

TEST(ConsoleSink, TraceLinesGoToStderrAndTheProgressLineComesBackBelowThem) {
    std::ostringstream err;
    ConsoleSink sink(err, true, true, 80);
    sink.setStatus("Analyzing Root Directory.");
    sink.refresh();
    sink.debugLog("==> createISO: first");
    sink.debugLog("");
    const std::vector<std::string> expected = {"==> createISO: first", "", "Analyzing Root Directory."};
    EXPECT_EQ(test::screenLines(err.str()), expected);
}

TEST(ConsoleSink, ControlCharactersInNamesNeitherBreakTheLineNorReachTheTerminal) {
    const std::string name = "two\nlines\x1b[2J\xC2\x9D"; // newline, escape, U+009D (OSC)
    std::ostringstream err;
    ConsoleSink sink(err, true, true, 80);
    sink.setStatus("Extracting Files from XBox ISO...");
    sink.setDetail("Extracting \"" + name + "\".");
    sink.refresh();
    sink.debugLog("==> processRoot: Filename     : " + name);
    const std::vector<std::string> expected = {"==> processRoot: Filename     : two?lines?[2J?",
                                               "Extracting Files from XBox ISO... | Extracting \"two?lines?[2J?\"."};
    EXPECT_EQ(test::screenLines(err.str()), expected);
    EXPECT_EQ(err.str().find('\x1b'), std::string::npos);
}

TEST(ConsoleSink, TraceWithoutATerminalIsPlainLines) {
    std::ostringstream err;
    ConsoleSink sink(err, false, true, 80);
    sink.setStatus("ignored");
    sink.refresh();
    sink.debugLog("==> processRoot: Entry @ 540672");
    sink.debugLog("");
    sink.debugLog("==> processRoot: Finished recursion");
    EXPECT_EQ(err.str(), "==> processRoot: Entry @ 540672\n\n==> processRoot: Finished recursion\n");
}

TEST(ConsoleSink, QuietOverridesTerminalAndTrace) {
    std::ostringstream out;
    std::ostringstream err;
    CliContext context{out, err, TerminalInfo{true, 80}, true, true};
    ConsoleSink sink(context);
    sink.setStatus("status");
    sink.refresh();
    sink.debugLog("trace");
    EXPECT_EQ(err.str(), "");
}

TEST(ConsoleSink, KeepsNoticesWithTheirLinesJoined) {
    std::ostringstream err;
    ConsoleSink sink(err, true, false, 80);
    sink.notice("Not a valid XBOX ISO File.\rPlease check your filename.", "Extract ISO Notice:");
    ASSERT_EQ(sink.notices().size(), 1u);
    EXPECT_EQ(sink.notices()[0], "Not a valid XBOX ISO File. Please check your filename.");
    EXPECT_EQ(err.str(), "") << "notices are reported by the verb, not drawn";
}

TEST(JoinLines, JoinsLinesWithOneSpace) {
    const std::pair<const char*, const char*> cases[] = {
        {"one", "one"},
        {"a\rb", "a b"},
        {"a\r\nb\nc", "a b c"},
        {"a \rb\r", "a b"},
        {"", ""},
    };
    for (const auto& [given, expected] : cases) EXPECT_EQ(joinLines(given), expected) << given;
}

TEST(Printable, ShowsControlCharactersAsQuestionMarks) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"a\tb\rc\nd", "a?b?c?d"},
        {"esc\x1b[2J", "esc?[2J"},
        {"del\x7F", "del?"},
        {"c1 \xC2\x80 \xC2\x9D \xC2\x9F", "c1 ? ? ?"},                      // U+0080, U+009D, U+009F
        {"kept \xC2\xA0\xC3\xA9\xE2\x82\xAC", "kept \xC2\xA0\xC3\xA9\xE2\x82\xAC"}, // NBSP, e-acute, euro
        {"cut \xC2", "cut \xC2"},                                               // a lead byte at the end stays
        {"", ""},
    };
    for (const auto& [given, expected] : cases) EXPECT_EQ(printable(given), expected) << given;
}

} // namespace
} // namespace diskorra::cli
