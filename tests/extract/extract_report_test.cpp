// What the report sink sees during an extraction: the exact call sequence for
// a chain-layout image, progress in 16384-byte chunks, and nothing for a file
// that is not an image but its typed error (the front ends say it).
#include "extract/extract_iso.hpp"
#include "support/recording_sink.hpp"
#include "image/format.hpp"
#include "support/image_errors.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace diskorra {
namespace {

using namespace test;

// The nine trace lines of one entry.
void entryTrace(std::vector<std::string>& out, int left, int right, long long position, long long size, int attr,
                const std::string& name) {
    // RecordingSink stores a call as its kind followed by its text, so this prefix is the word
    // "log" and the start of the message.
    const std::string p = "log ==> processRoot: ";
    // An empty log message, which carries no processRoot prefix.
    out.push_back("log ");
    out.push_back(p + "DIRECTORYENTRY :");
    // Both offsets appear as stored, in 4-byte units, while the file position below is in bytes.
    out.push_back(p + "Left Offset  : " + std::to_string(left));
    out.push_back(p + "Right Offset : " + std::to_string(right));
    out.push_back(p + "Fileposition : " + std::to_string(position));
    out.push_back(p + "Filesize     : " + std::to_string(size));
    // Printed in decimal: attribute 0x21 gives 33.
    out.push_back(p + "Fileattribute: " + std::to_string(attr));
    out.push_back(p + "Filenamelen. : " + std::to_string(name.size()));
    out.push_back(p + "Filename     : " + name);
}

TEST(ExtractReport, ChainImageGivesTheExactCallSequence) {
    TempDir dir;
    // Root table at sector 264 (byte 540672): a.txt @0, sub @20, empty @40, z @60, 76 bytes.
    // a.txt data at sector 265; sub's table at 266 holding x.bin @0 (20 bytes), its data at 267;
    // empty has size 0 and the next sector, 268; z is empty, sector 0.
    makeImage({fileNode("a.txt", "hello", 0x21), dirNode("sub", {fileNode("x.bin", "xyz", 0x01)}, 0x11),
               dirNode("empty", {}, 0x10), fileNode("z", "", 0x20)})
        .writeTo(dir / "img.iso");
    std::string target = dir / "out";
    makeDirs(target);
    RecordingSink sink;
    ASSERT_NO_THROW(extractISO(dir / "img.iso", target, sink));

    const std::string p = "log ==> processRoot: ";
    // A plain image goes straight from the magic to the status line; only a full-disc image has a
    // "Game partition" line between them.
    std::vector<std::string> want{p + "Found Magic String \"MICROSOFT*XBOX*MEDIA\"", "status Extracting Files from XBox ISO...",
                                  p + "Entry @ 540672"};
    // The right offset 5 is the next entry's byte 20 divided by 4; sub and empty follow with 10
    // and 15 for bytes 40 and 60.
    entryTrace(want, 0, 5, 265 * 2048, 5, 0x21, "a.txt");
    // 540692 is the root table's 540672 plus the 20 bytes of this entry: the position to return to
    // after the data is copied, and here also where the next entry starts. The maximum is 0
    // because 5 bytes make no whole chunk of 16384.
    want.insert(want.end(), {p + "Extract OldPos = 540692", "detail Extracting \"a.txt\".", "refresh",
                             p + "Extracting \"a.txt\"", "max 0", "position 0", p + "Extract Back at = 540692",
                             p + "Next File @ 540692"});
    entryTrace(want, 0, 10, 266 * 2048, 20, 0x11, "sub");
    // The trace goes down into sub before its siblings: start and size are those of its table, 266
    // * 2048 = 544768 and 20 bytes, and the status line comes again for each table entered.
    want.insert(want.end(), {p + "Starting Recursion to :" + native(target + "/sub"), p + "==> Start :544768", p + "==> Size  :20",
                             "status Extracting Files from XBox ISO...", p + "Entry @ 544768"});
    entryTrace(want, 0, 0, 267 * 2048, 3, 0x01, "x.bin");
    // x.bin has no right link, so its table is finished and the walk returns to 540712, the end of
    // the entry of sub at 540672 + 40.
    want.insert(want.end(), {p + "Extract OldPos = 544788", "detail Extracting \"x.bin\".", "refresh",
                             p + "Extracting \"x.bin\"", "max 0", "position 0", p + "Extract Back at = 544788",
                             p + "Finished recursion", p + "Back at :" + target + " @ 540712"});
    // The entry read last is x.bin, whose right offset is 0: no "Next File" line here.
    entryTrace(want, 0, 15, 268 * 2048, 0, 0x10, "empty");
    // With size 0 there is no table to enter, so no recursion lines appear. The entry read last is
    // then still empty itself, whose right offset of 15 is not 0, and "Next File" is logged.
    want.insert(want.end(), {p + "Back at :" + target + " @ 540732", p + "Next File @ 540732"});
    entryTrace(want, 0, 0, 0, 0, 0x20, "z");
    // An empty file is announced like any other but gives no "max" or "position" call, unlike the
    // 5-byte a.txt.
    want.insert(want.end(), {p + "Extract OldPos = 540748", "detail Extracting \"z\".", "refresh", p + "Extracting \"z\"",
                             p + "Extract Back at = 540748", p + "Finished recursion"});
    // Compares the whole sequence, so an added, missing or reordered call fails the test.
    EXPECT_EQ(sink.calls, want);
}

TEST(ExtractReport, TracePositionsArePositionsInTheImageFileOnFullDiscImages) {
    TempDir dir;
    // Root table at 264 (a @0, d @16; 32 bytes), a's data at 265, d's table at 266 (x @0), x's data at 267.
    const std::int64_t partition = 0x2080000;
    makeImage({fileNode("a", "hi"), dirNode("d", {fileNode("x", "y")})}).writeTo(dir / "disc.iso", partition);
    makeDirs(dir / "out");
    RecordingSink sink;
    ASSERT_NO_THROW(extractISO(dir / "disc.iso", dir / "out", sink));
    const std::string p = "log ==> processRoot: ";
    // Turns a position within the partition into one in the file: the root table at 540672 becomes
    // 34078720 + 540672 = 34619392.
    auto at = [&](std::int64_t position) { return std::to_string(partition + position); };
    std::vector<std::string> positions;
    // Collects the lines label by label, so the result is grouped by label and keeps the order of
    // the calls only within a group. The expected list below is arranged the same way.
    for (const char* label : {"Game partition @", "Entry @", "Fileposition", "Next File @", "Extract OldPos", "==> Start",
                              "Extract Back at", "Back at :"})
        for (const std::string& line : sink.only(p + label)) positions.push_back(line);
    EXPECT_EQ(positions, (std::vector<std::string>{
                             p + "Game partition @ " + std::to_string(partition),
                             p + "Entry @ " + at(540672),
                             p + "Entry @ " + at(266 * 2048),
                             p + "Fileposition : " + at(265 * 2048),
                             p + "Fileposition : " + at(266 * 2048),
                             p + "Fileposition : " + at(267 * 2048),
                             p + "Next File @ " + at(540672 + 16),
                             p + "Extract OldPos = " + at(540672 + 16),
                             p + "Extract OldPos = " + at(266 * 2048 + 16),
                             p + "==> Start :" + at(266 * 2048),
                             p + "Extract Back at = " + at(540672 + 16),
                             p + "Extract Back at = " + at(266 * 2048 + 16),
                             p + "Back at :" + (dir / "out") + " @ " + at(540672 + 32),
                         }));
}

TEST(ExtractReport, EmptyRootTableEndsAtOnce) {
    TempDir dir;
    makeImage({}).writeTo(dir / "img.iso");
    RecordingSink sink;
    ASSERT_NO_THROW(extractISO(dir / "img.iso", dir.path(), sink));
    const std::string p = "log ==> processRoot: ";
    // The table is announced, but with size 0 no entry is read and the walk finishes at once. An
    // image without files is a success, not an error.
    EXPECT_EQ(sink.calls, (std::vector<std::string>{p + "Found Magic String \"MICROSOFT*XBOX*MEDIA\"",
                                                    "status Extracting Files from XBox ISO...", p + "Entry @ 540672",
                                                    p + "Finished recursion"}));
}

TEST(ExtractReport, ProgressCountsWholeChunksAndMovesEveryTwentieth) {
    struct Case {
        std::int64_t size;
        std::vector<std::string> progress;
    };
    // The maximum is the size divided by this, rounded down, and the position is reported at 0 and
    // then at each multiple of 20. The 41 chunks and 5 bytes give a maximum of 41 but a last
    // position of 40, with no closing call at 41; exactly 20 chunks do end on 20.
    const std::int64_t chunk = 16384;
    const Case cases[] = {
        {1, {"max 0", "position 0"}},
        {chunk - 1, {"max 0", "position 0"}},
        {chunk, {"max 1", "position 0"}},
        {20 * chunk, {"max 20", "position 0", "position 20"}},
        {41 * chunk + 5, {"max 41", "position 0", "position 20", "position 40"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string data(std::size_t(c.size), '\0');
        // i * 7 alone repeats every 256 bytes and would make all chunks of 16384 alike. Adding i /
        // 4099 shifts each chunk by 3 or 4 against the one before, so a swapped or repeated chunk
        // changes the result.
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7 + i / 4099);
        makeImage({fileNode("f", data)}).writeTo(dir / "img.iso");
        RecordingSink sink;
        ASSERT_NO_THROW(extractISO(dir / "img.iso", dir.path(), sink));
        // The maximum is put first and the positions after it, leaving out the other calls between
        // them.
        std::vector<std::string> progress = sink.only("max ");
        for (const std::string& call : sink.only("position ")) progress.push_back(call);
        EXPECT_EQ(progress, c.progress) << c.size;
        EXPECT_EQ(readFile(dir / "f"), data) << c.size;
    }
}

TEST(ExtractReport, FileWithoutMagicGetsTheNoticeAndNothingIsCreated) {
    struct Case {
        const char* what;
        std::string bytes;
        bool accepted;
    };
    // The 8 zero bytes after the magic are the root table's sector and size, so an accepted image
    // has an empty root and extraction has nothing to write.
    auto withMagicAt0x10000 = [](std::string magic, std::string rest) {
        std::string bytes(0x10000, '\0');
        return bytes + magic + std::string(8, '\0') + rest;
    };
    const std::string good(format::kMagic);
    // The magic has 20 bytes, and a file holding 19 of them is refused like one without any. Case
    // matters in each letter, and the last two rows show that the bytes after the zero fields may
    // be absent or arbitrary.
    const Case cases[] = {
        {"empty file", "", false},
        {"ends inside the magic", std::string(0x10000, '\0') + good.substr(0, 19), false},
        {"lower case", withMagicAt0x10000("microsoft*xbox*media", ""), false},
        {"one byte off", withMagicAt0x10000("MICROSOFT*XBOX*MEDIa", ""), false},
        {"magic with root size 0", withMagicAt0x10000(good, ""), true},
        {"trailing magic may be anything", withMagicAt0x10000(good, std::string(2000, 'q')), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeFile(dir / "f.iso", c.bytes);
        makeDirs(dir / "out");
        RecordingSink sink;
        if (c.accepted) {
            EXPECT_NO_THROW(extractISO(dir / "f.iso", dir / "out", sink));
        } else {
            expectImageError([&] { extractISO(dir / "f.iso", dir / "out", sink); }, ErrorKind::NotAnImage);
            // The refusal comes before the first report, so not even a status line may have been
            // sent.
            EXPECT_TRUE(sink.calls.empty());
        }
        // Holds for both outcomes: a refused file writes nothing, and an accepted one has an empty
        // root.
        EXPECT_TRUE(readTree(dir / "out").empty());
    }
}

} // namespace
} // namespace diskorra
