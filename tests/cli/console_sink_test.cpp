// The tool's report sink: progress line, trace lines, notices.
#include "cli/cli_context.hpp"
#include "cli/console_sink.hpp"
#include "cli/sizes.hpp"
#include "cli_run.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace diskorra::cli {
namespace {

// The line the cursor is on after the output.
std::string screenLine(const std::string& output) { return test::screenLines(output).back(); }

// The size test has to come first: with a text shorter than the ending, the unsigned subtraction
// would wrap and compare would throw std::out_of_range where false is wanted.
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The sink takes the stream, whether it is a terminal, whether trace lines are wanted, and the
// width in columns. The checks go through screenLine, so they judge what is left on the cursor's
// line after the redraws, not the raw bytes sent.
TEST(ConsoleSink, RedrawsOneLineWithStatusDetailAndPercentOnATerminal) {
    std::ostringstream err;
    ConsoleSink sink(err, true, false, 80);
    sink.setStatus("Extracting Files from XBox ISO...");
    sink.setDetail("Extracting \"default.xbe\".");
    sink.refresh();
    EXPECT_EQ(screenLine(err.str()), "Extracting Files from XBox ISO... | Extracting \"default.xbe\".");

    // Setting the position draws by itself, without refresh(). With a maximum of 40, position 0
    // reads 0% and position 20 reads 50%.
    sink.setProgressMax(40);
    sink.setProgressPosition(0);
    EXPECT_EQ(screenLine(err.str()), "Extracting Files from XBox ISO... | Extracting \"default.xbe\". | 0%");
    sink.setProgressPosition(20);
    EXPECT_EQ(screenLine(err.str()), "Extracting Files from XBox ISO... | Extracting \"default.xbe\". | 50%");

    // A shorter line must blank what the longer one left.
    sink.setStatus("Writing");
    sink.setDetail("x");
    // A maximum of 0 takes the percent off the line. Since screenLines keeps old characters until
    // something overwrites them, a redraw without padding would leave the tail of the longer line
    // behind "Writing | x".
    sink.setProgressMax(0);
    sink.refresh();
    EXPECT_EQ(screenLine(err.str()), "Writing | x");
    EXPECT_EQ(err.str().find('\n'), std::string::npos) << "the progress line never starts a new line";

    // A bare "\r" would not pass here, as the old text would still be on the line. It has to be
    // overwritten, and blanks count as empty because screenLines trims them.
    sink.finish();
    EXPECT_EQ(screenLine(err.str()), "");
}

// Once the operation tells its total, the line shows the percent of the whole
// operation; after a second, the rate and the time left as well.
TEST(ConsoleSink, ShowsTheWholeOperationsPercentRateAndTimeLeft) {
    // The sink's clock reads this variable by reference, so each += below moves time on without
    // sleeping. The sink is 100 columns wide because the longest line expected here has 81
    // characters and would be shortened at 80.
    double now = 100;
    std::ostringstream err;
    ConsoleSink sink(err, true, false, 100, [&] { return now; });
    sink.setStatus("Extracting Files from XBox ISO...");
    sink.setProgressMax(10);
    sink.setProgressPosition(5);
    EXPECT_EQ(screenLine(err.str()), "Extracting Files from XBox ISO... | 50%") << "the file's bar until a total is told";

    // The total switches the percent from the file's bar to bytes: 5 of 10 gave 50%, 0 of 4 MiB
    // gives 0%.
    sink.setTotalBytes(4 * 1024 * 1024);
    sink.setDetail("Extracting \"a\".");
    sink.refresh();
    EXPECT_EQ(screenLine(err.str()), "Extracting Files from XBox ISO... | Extracting \"a\". | 0%");
    // 1 MiB of 4 is 25%, but only half a second has passed, so neither rate nor time left is shown
    // yet.
    now += 0.5;
    sink.addBytesDone(1024 * 1024);
    EXPECT_EQ(screenLine(err.str()), "Extracting Files from XBox ISO... | Extracting \"a\". | 25%");
    sink.setProgressPosition(9); // a file's own bar no longer moves the percent
    // This makes 2 MiB in 2.0 seconds, hence 1.0 MiB/s, and the 2 MiB still to come need 2 more
    // seconds at that rate.
    now += 1.5;
    sink.addBytesDone(1024 * 1024);
    EXPECT_EQ(screenLine(err.str()), "Extracting Files from XBox ISO... | Extracting \"a\". | 50% | 1.0 MiB/s | 0:02 left");
    // The third MiB would read 75%. Only 0.05 seconds have passed since the last draw, so the old
    // text has to stay.
    now += 0.05;
    sink.addBytesDone(1024 * 1024);
    EXPECT_EQ(screenLine(err.str()), "Extracting Files from XBox ISO... | Extracting \"a\". | 50% | 1.0 MiB/s | 0:02 left")
        << "blocks closer together than a redraw wait for the next";
    EXPECT_EQ(err.str().find('\n'), std::string::npos);
}

TEST(ConsoleSink, KeepsTheTotalsForTheSuccessLine) {
    std::ostringstream err;
    ConsoleSink sink(err, false, false, 80);
    sink.setTotalBytes(7000);
    sink.setTotalFiles(12);
    EXPECT_EQ(sink.totalBytes(), 7000);
    EXPECT_EQ(sink.totalFiles(), 12);
}

TEST(Sizes, CountsBytesAndDurationsAsAPersonReadsThem) {
    // The sign takes no part in the grouping: -1234 becomes "-1,234".
    const std::pair<std::int64_t, std::string> counts[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-1234, "-1,234"}};
    for (const auto& [value, text] : counts) EXPECT_EQ(groupedCount(value), text) << value;
    // The unit is chosen with rounding in mind: 1048575 is one byte short of 1 MiB and would round
    // to "1024.0 KiB", so it has to move up to "1.0 MiB". INT64_MAX is the largest input, just
    // under 2^63, and 2^63 / 2^60 gives 8.0 EiB.
    const std::pair<std::int64_t, std::string> sizes[] = {
        {0, "0 bytes"},           {1, "1 byte"},           {1023, "1023 bytes"},
        {1024, "1.0 KiB"},        {1536, "1.5 KiB"},       {1048575, "1.0 MiB"},
        {7408779264, "6.9 GiB"},  {INT64_MAX, "8.0 EiB"},
    };
    for (const auto& [value, text] : sizes) EXPECT_EQ(humanBytes(value), text) << value;
    // Hours appear only when needed, and minutes are then padded to two digits: 3909 = 3600 + 5 *
    // 60 + 9 gives "1:05:09". A negative duration reads as zero.
    const std::pair<std::int64_t, std::string> durations[] = {
        {0, "0:00"}, {42, "0:42"}, {600, "10:00"}, {3909, "1:05:09"}, {-5, "0:00"}};
    for (const auto& [value, text] : durations) EXPECT_EQ(clockTime(value), text) << value;
}

TEST(ConsoleSink, StatusWithoutRefreshWaitsForTheNextDraw) {
    std::ostringstream err;
    ConsoleSink sink(err, true, false, 80);
    sink.setStatus("Extracting Files from XBox ISO...");
    // The raw stream is compared here, so even a lone "\r" would fail.
    EXPECT_EQ(err.str(), "");
    sink.refresh();
    EXPECT_EQ(screenLine(err.str()), "Extracting Files from XBox ISO...");
}

TEST(ConsoleSink, DrawsNothingWhenNotATerminal) {
    std::ostringstream err;
    {
        // The inner block ends the sink's life before the check, so anything its destructor wrote
        // would be caught as well.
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
        // This call makes the draw, and 1 of 4 is the 25% looked for below.
        sink.setProgressPosition(1);
        std::string line = screenLine(err.str());
        // The limit is strict, one column less than the width, because a character in the last
        // column can make a terminal wrap and a later "\r" would then return to the wrong row. The
        // text is ASCII, so bytes and columns agree.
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
    // This status has 57 characters and would overfill 45 columns alone. Both texts must therefore
    // be cut in the middle, and the checks look for the start and the end of each.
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
    // Of 20 columns 19 are usable, and "S | " takes 4 of them. Each character of the detail is two
    // bytes long, so a cut that counted bytes would keep too few characters or split one in half.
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
    // The raw bytes are compared, because screenLines counts bytes as columns. A first draw is
    // thus a "\r" and the text, with no padding after it.
    EXPECT_EQ(out, "\r" + expected);
}

TEST(ConsoleSink, TraceLinesGoToStderrAndTheProgressLineComesBackBelowThem) {
    std::ostringstream err;
    ConsoleSink sink(err, true, true, 80);
    sink.setStatus("Analyzing Root Directory.");
    sink.refresh();
    sink.debugLog("==> createISO: first");
    sink.debugLog("");
    // The status was on the line before the first trace, yet must not show above it: the trace
    // line replaces it and it is drawn again underneath. An empty trace still takes a line.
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
    // screenLines treats an escape as an ordinary character that later text may overwrite, so the
    // whole stream is searched too.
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
    // Terminal, trace and quiet are all asked for at once, so an empty stream shows that quiet
    // wins over both refresh() and debugLog().
    CliContext context{out, err, TerminalInfo{true, 80}, true, true, {}, {}};
    ConsoleSink sink(context);
    sink.setStatus("status");
    sink.refresh();
    sink.debugLog("trace");
    EXPECT_EQ(err.str(), "");
}

TEST(ConsoleSink, KeepsNoticesWithTheirLinesJoined) {
    std::ostringstream err;
    ConsoleSink sink(err, true, false, 80);
    // The second argument, the title, does not become part of the stored text.
    sink.notice("Not a valid XBOX ISO File.\rPlease check your filename.", "Extract ISO Notice:");
    ASSERT_EQ(sink.notices().size(), 1u);
    EXPECT_EQ(sink.notices()[0], "Not a valid XBOX ISO File. Please check your filename.");
    EXPECT_EQ(err.str(), "") << "notices are reported by the verb, not drawn";
}

TEST(JoinLines, JoinsLinesWithOneSpace) {
    // "\r\n" counts as one break, a blank already before a break is not doubled, and a break at
    // the end adds nothing.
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
    // A control character encoded in two bytes, such as U+0080, becomes one '?', while malformed
    // input gives one per byte. ED A0 80 would decode to the surrogate U+D800 and gives three; F4
    // 90 80 80 would be U+110000, past the last code point U+10FFFF, and gives four.
    const std::pair<std::string, std::string> cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"a\tb\rc\nd", "a?b?c?d"},
        {"esc\x1b[2J", "esc?[2J"},
        {"del\x7F", "del?"},
        {"c1 \xC2\x80 \xC2\x9D \xC2\x9F", "c1 ? ? ?"},                      // U+0080, U+009D, U+009F
        {"kept \xC2\xA0\xC3\xA9\xE2\x82\xAC", "kept \xC2\xA0\xC3\xA9\xE2\x82\xAC"}, // NBSP, e-acute, euro
        // Not UTF-8 (a host name in another encoding): each stray byte is one '?'.
        {"cut \xC2", "cut ?"},
        {"lone c1 \x85\x9B", "lone c1 ??"},
        {"latin-1 caf\xE9.iso", "latin-1 caf?.iso"},
        {"overlong \xC0\xAF", "overlong ??"},
        {"surrogate \xED\xA0\x80", "surrogate ???"},
        {"beyond \xF4\x90\x80\x80", "beyond ????"},
        {"\xFF\xFEok", "??ok"},
        {"", ""},
    };
    for (const auto& [given, expected] : cases) EXPECT_EQ(printable(given), expected) << given;
}

} // namespace
} // namespace diskorra::cli
