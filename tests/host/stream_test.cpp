// File streams: the open modes, their exact failure texts, holding (readers
// share; a writer holds the file alone, this process included), replacing a
// file only on commit, and 64-bit positions.
#include "image/image_error.hpp"
#include "host/file_stream.hpp"
#include "support/bytes.hpp"
#include "support/host_reasons.hpp"
#include "support/image_errors.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace diskorra {
namespace {

using test::expectImageError;
using test::HostFailure;
using test::hostReason;
using test::newFileStream;
using test::readFile;
using test::TempDir;
using test::writeFile;
using test::makeDirs;

// Gives the outcome of an open as text: the message of the ImageError, or "opened". The stream is
// not kept, so a successful probe releases the file at once, and one in Replace mode ends
// uncommitted and leaves the file as it was.
std::string openFailure(const std::string& path, OpenMode mode) {
    try {
        openFileStream(path, mode);
    } catch (const ImageError& e) {
        return e.what();
    }
    return "opened";
}

TEST(FileStream, ReadWriteKeepContents) {
    TempDir dir;
    std::string path = dir / "f";
    writeFile(path, "new");
    {
        // The writer lives in its own block because it holds the file alone; the Read stream below
        // could not be opened while it existed.
        auto s = openFileStream(path, OpenMode::Write);
        EXPECT_EQ(s->size(), 3);
        ASSERT_TRUE(s->seek(1));
        // Two bytes written from offset 1 overwrite "ew" in place: the position becomes 1 + 2 = 3,
        // the size stays 3 and the file reads "nEW".
        EXPECT_EQ(s->write("EW", 2), 2u);
        EXPECT_EQ(s->position(), 3);
    }
    EXPECT_EQ(readFile(path), "nEW");
    auto s = openFileStream(path, OpenMode::Read);
    char buffer[8] = {};
    EXPECT_EQ(s->read(buffer, 8), 3u) << "a read at the end moves fewer bytes";
    EXPECT_EQ(s->read(buffer, 8), 0u);
    EXPECT_EQ(s->path(), path);
}

TEST(FileStream, FailureTextsNameThePathAsPassed) {
    TempDir dir;
    std::string missing = dir / "missing";
    std::string inMissingDir = dir / "no/such/file";
    // Read and Write say "open" where Replace says "create". For Replace the path needs a missing
    // directory, since a missing file alone is no failure in that mode.
    EXPECT_EQ(openFailure(missing, OpenMode::Read), "Cannot open file " + missing);
    EXPECT_EQ(openFailure(missing, OpenMode::Write), "Cannot open file " + missing);
    EXPECT_EQ(openFailure(inMissingDir, OpenMode::Replace), "Cannot create file " + inMissingDir);
    EXPECT_EQ(openFailure(dir.path(), OpenMode::Read), "Cannot open file " + dir.path()) << "a directory is no stream";
    EXPECT_FALSE(std::filesystem::exists(missing)) << "Read and Write never create";
}

TEST(FileStream, ReadersShareAndAWriterExcludesEveryOtherOpener) {
    const OpenMode modes[] = {OpenMode::Read, OpenMode::Write, OpenMode::Replace};
    TempDir dir;
    std::string path = dir / "held";
    // All nine pairs of modes are tried, and the file is written anew for each, so one pair cannot
    // affect the next.
    for (OpenMode first : modes) {
        for (OpenMode second : modes) {
            writeFile(path, "keep");
            {
                // When first is Replace, the stream is dropped without a commit at the end of the
                // block, which is why the file must still hold "keep" afterwards.
                auto held = openFileStream(path, first);
                const bool creates = second == OpenMode::Replace;
                const bool shared = first == OpenMode::Read && second == OpenMode::Read;
                // The verb depends on the second opener, as it is the one that fails: Write then
                // Replace gives "Cannot create file", Replace then Write gives "Cannot open file".
                std::string expected = shared ? "opened" : (creates ? "Cannot create file " : "Cannot open file ") + path;
                EXPECT_EQ(openFailure(path, second), expected) << int(first) << " then " << int(second);
            }
            EXPECT_EQ(readFile(path), "keep") << "a failed create must not empty a held file";
            EXPECT_EQ(openFailure(path, second), "opened") << "released once the holder is gone";
        }
    }
}

// Used to catch temporary files: any extra entry in the directory changes the count or the set
// compared.
std::set<std::string> namesIn(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

TEST(FileStream, ReplaceChangesTheFileOnlyOnCommit) {
    struct Case {
        const char* what;
        bool oldFileExists;
        bool commit;
    };
    const Case cases[] = {
        {"committed over an old file", true, true},
        {"committed as a new file", false, true},
        {"dropped uncommitted: the old file stays", true, false},
        {"dropped uncommitted: nothing appears", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir / "image.iso";
        if (c.oldFileExists) writeFile(path, "old");
        {
            auto s = openFileStream(path, OpenMode::Replace);
            EXPECT_EQ(s->path(), path) << "messages name the target";
            ASSERT_EQ(s->write("new data", 8), 8u);
            // Going back to overwrite the first byte turns "new data" into "New data", so a
            // replacing stream must support seeking and not just appending.
            ASSERT_TRUE(s->seek(0));
            ASSERT_EQ(s->write("N", 1), 1u);
            if (c.oldFileExists) {
                EXPECT_EQ(readFile(path), "old") << "untouched while writing";
            }
            EXPECT_EQ(namesIn(dir.path()).size(), c.oldFileExists ? 2u : 1u) << "one temporary file beside it";
            // Without this call the stream's destruction at the end of the block has to discard
            // the temporary file.
            if (c.commit) s->commit();
        }
        if (c.commit) {
            EXPECT_EQ(readFile(path), "New data");
        } else if (c.oldFileExists) {
            EXPECT_EQ(readFile(path), "old");
        }
        // The target should exist after a commit or if it was there before. Comparing the whole
        // set of names also proves that the temporary file is gone in every case.
        const bool exists = c.commit || c.oldFileExists;
        EXPECT_EQ(namesIn(dir.path()), exists ? std::set<std::string>{"image.iso"} : std::set<std::string>{});
    }
}

TEST(FileStream, ReplaceFailuresNameTheTargetAndGiveTheReason) {
    TempDir dir;
    makeDirs(dir / "a-directory");
    // 256 characters is one more than the 255 that common file systems allow in a single name.
    const std::string longName = dir / std::string(256, 'n');
    struct Case {
        std::string path;
        HostFailure reason;
    };
    const Case cases[] = {
        {dir / "no/such/dir/image.iso", HostFailure::NoSuchDirectory},
        {dir / "a-directory", HostFailure::IsADirectory},
        {longName, HostFailure::NameTooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string failure = "Cannot create file " + c.path;
        if (const auto e = expectImageError([&] { openFileStream(c.path, OpenMode::Replace); }, failure)) {
            EXPECT_EQ(std::string(e->what()), failure);
            EXPECT_EQ(e->reason(), hostReason(c.reason));
        }
    }
    // A failed create must not leave a temporary file behind; the directory made above is the only
    // entry.
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"a-directory"});
}

// Small reads go through a read-ahead buffer and large ones around it; a seek
// after any mix of them must still land on the file's own bytes.
TEST(FileStream, SeeksAfterLargeReadsReadTheRightBytes) {
    struct Step {
        std::int64_t seekTo; // -1: read on from where the last read ended
        std::size_t count;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const std::size_t big = 200000; // larger than any read-ahead
    // In the first case the reads end at 4 and 200004, then the seek to 199990 reads 16 bytes
    // across that end, up to 200006. In the second, 4 + 70000 + 200000 gives the 270004 from which
    // the seek steps back 100.
    const Case cases[] = {
        {"back a little after a large read that followed a small one", {{0, 4}, {-1, big}, {std::int64_t(big) - 10, 16}}},
        {"back a little after two large reads", {{0, 4}, {-1, 70000}, {-1, big}, {270004 - 100, 50}}},
        {"forward after a large read", {{100, 8}, {-1, big}, {std::int64_t(big) + 5000, 32}}},
        {"back to the start after a large read", {{0, 1}, {-1, big}, {0, 64}}},
    };
    TempDir dir;
    // At 400000 bytes the file reaches past every step, the furthest ending at 270004, so each
    // read can be required to return its full count.
    const std::string content = test::patternBytes(400000, 0);
    writeFile(dir / "f", content);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = openFileStream(dir / "f", OpenMode::Read);
        for (const Step& step : c.steps) {
            if (step.seekTo >= 0) {
                ASSERT_TRUE(s->seek(step.seekTo));
            }
            const std::int64_t at = s->position();
            std::string got(step.count, '\0');
            ASSERT_EQ(s->read(got.data(), step.count), step.count);
            // Comparing inside EXPECT_TRUE keeps a failure from printing up to 200000 bytes of
            // each string.
            EXPECT_TRUE(got == content.substr(std::size_t(at), step.count)) << "bytes read at " << at << " differ";
            EXPECT_EQ(s->position(), at + std::int64_t(step.count));
        }
    }
}

TEST(FileStream, PositionsBeyondFourGigabytes) {
    TempDir dir;
    std::string path = dir / "sparse";
    // The cast comes before the shift because 5 << 30 does not fit a 32-bit int. The result,
    // 5368709123, is above 4294967296; cut to 32 bits it would become 1073741827, so a narrowed
    // position shows up in the size.
    const std::int64_t far = (std::int64_t(5) << 30) + 3;
    {
        auto s = newFileStream(path);
        // Seeking past the end of the new file must succeed, and the one byte written there makes
        // the size far + 1.
        ASSERT_TRUE(s->seek(far));
        ASSERT_EQ(s->write("Z", 1), 1u);
        EXPECT_EQ(s->size(), far + 1);
    }
    auto s = openFileStream(path, OpenMode::Read);
    ASSERT_TRUE(s->seek(far));
    char c = 0;
    ASSERT_EQ(s->read(&c, 1), 1u);
    EXPECT_EQ(c, 'Z');
    EXPECT_FALSE(s->seek(-1));
    EXPECT_EQ(s->position(), far + 1) << "a failed seek leaves the position alone";
}

} // namespace
} // namespace diskorra
