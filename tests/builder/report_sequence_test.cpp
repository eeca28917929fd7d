// What a build reports, call by call: the exact sequence for a small tree,
// and the progress bar's moves while files of various sizes are copied.
#include "builder/create_iso.hpp"
#include "build_support.hpp"
#include "support/recording_sink.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace diskorra::test {
namespace {

TEST(ReportSequence, SmallBuildCallByCall) {
    TempDir dir;
    const std::string root = dir / "root";
    makeDirs(root + "/d");
    writeFile(root + "/a.bin", std::string(5000, 'a'));
    writeFile(root + "/d/e", "");
    RecordingSink sink;
    createISO(dir / "out.iso", root, sink);

    std::vector<std::string> expected = {
        "status Analyzing Root Directory.",
        "refresh",
        "status Writing ISO Header to Image.",
        "detail Writing ISO Header to Image.",
        "refresh",
        "max 33",
        "position 0",
    };
    for (int k = 1; k <= 33; ++k) expected.push_back("position " + std::to_string(k));
    const std::vector<std::string> body = {
        "status Processing Directory \"" + root + "\".",
        "refresh",
        "log ==> createISO: Processing \"" + root + "\"",
        "detail Injecting File \"a.bin\".",
        "refresh",
        "log ==> createISO: Writing File \"a.bin\"",
        "max 0",
        "position 0",
        "position 0", // after the one short chunk: 0 whole chunks, a multiple of 20
        "status Processing Directory \"" + native(root + "/d") + "\".",
        "refresh",
        "log ==> createISO: Processing \"" + native(root + "/d") + "\"",
        "detail Injecting File \"e\".",
        "refresh",
        "log ==> createISO: Writing File \"e\"", // empty: no progress at all
    };
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(sink.calls, expected);
}

struct ProgressCase {
    std::size_t size;
    std::vector<std::string> moves;
};

TEST(ReportSequence, ProgressMovesEveryTwentyChunks) {
    const std::size_t chunk = 16384;
    const ProgressCase cases[] = {
        {chunk - 1, {"max 0", "position 0", "position 0"}},
        {chunk, {"max 1", "position 0"}},
        {20 * chunk, {"max 20", "position 0", "position 20"}}, // ends at the size, without a further empty read
        {20 * chunk + 1, {"max 20", "position 0", "position 20", "position 20"}},
        {40 * chunk + 5, {"max 40", "position 0", "position 20", "position 40", "position 40"}},
        {100 * chunk + 7,
         {"max 100", "position 0", "position 20", "position 40", "position 60", "position 80", "position 100",
          "position 100"}},
    };
    for (const ProgressCase& c : cases) {
        TempDir dir;
        makeDirs(dir / "root");
        writeFile(dir / "root/f", patterned(c.size, 7));
        RecordingSink sink;
        createISO(dir / "out.iso", dir / "root", sink);
        // The file's moves follow its "Writing File" trace.
        auto from = std::find(sink.calls.begin(), sink.calls.end(), "log ==> createISO: Writing File \"f\"");
        ASSERT_NE(from, sink.calls.end());
        EXPECT_EQ(std::vector<std::string>(from + 1, sink.calls.end()), c.moves) << "size " << c.size;
    }
}

} // namespace
} // namespace diskorra::test
