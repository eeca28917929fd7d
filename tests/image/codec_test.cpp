// Moving bytes exactly: padding, and the errors of reads and writes that come
// up short, at the end of a file and on a failing disk.
#include "host/file_stream.hpp"
#include "image/codec.hpp"
#include "image/image_error.hpp"
#include "support/failing_stream.hpp"
#include "support/image_errors.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace diskorra {
namespace {

using test::expectImageError;
using test::imageErrorText;
using test::newFileStream;
using test::readFile;
using test::TempDir;
using test::writeFile;

// Puts writeBytes, padTo and readBytes to work on real files in temporary folders, and on streams
// from failingOpener whose byte budget runs out partway through a call. Calls that succeed are
// judged by the bytes and the stream position, calls that fail by the text of their error. In the
// budget tests a first call succeeds and uses up part of the budget, so the second fails in its
// middle.
TEST(Codec, PadsToTheMultipleWithTheFill) {
    struct Case {
        const char* what;
        std::string before;
        std::int64_t multiple;
        std::string bytes;
    };
    const Case cases[] = {
        {"at a multiple writes nothing", "", 2048, ""},
        {"fills up to the multiple", "\x07", 4, "\x07\xFF\xFF\xFF"},
        {"after a full unit adds nothing", std::string(4, '\0'), 4, std::string(4, '\0')},
        {"one short of a sector", std::string(2047, 'a'), 2048, std::string(2047, 'a') + "\xFF"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The stream lives only in this block, so the file is read back after its writer is
            // gone.
            auto s = newFileStream(dir / "out");
            writeBytes(*s, c.before.data(), c.before.size());
            // From position 1 a multiple of 4 takes three fill bytes, and from 2047 a multiple of
            // 2048 takes one.
            padTo(*s, c.multiple, 0xFF);
            EXPECT_EQ(s->position(), std::int64_t(c.bytes.size()));
        }
        EXPECT_EQ(readFile(dir / "out"), c.bytes);
    }
}

TEST(Codec, ReadsExactlyAndMovesThePosition) {
    TempDir dir;
    writeFile(dir / "in", "XBOXdata");
    auto s = openFileStream(dir / "in", OpenMode::Read);
    std::string got(4, '\0');
    readBytes(*s, got.data(), 4);
    EXPECT_EQ(got, "XBOX");
    // Asking for zero bytes is no error and leaves the position at 4.
    readBytes(*s, got.data(), 0);
    EXPECT_EQ(s->position(), 4);
}

TEST(Codec, ShortReadsThrowNamingTheFile) {
    for (std::size_t n : {1u, 2u, 4u, 100u}) {
        TempDir dir;
        writeFile(dir / "in", "\x01");
        auto s = openFileStream(dir / "in", OpenMode::Read);
        // Offset 1 is the end of this one-byte file, so even n = 1 finds nothing.
        s->seek(1);
        std::string buffer(n, '\0');
        expectImageError([&] { readBytes(*s, buffer.data(), n); }, "Unexpected end of file " + (dir / "in"));
    }
}

TEST(Codec, ReadFailingBeforeTheEndIsNotCalledTheEndOfTheFile) {
    TempDir dir;
    writeFile(dir / "in", std::string(16, 'x'));
    auto budget = std::make_shared<test::FaultBudget>();
    // The first read takes 4 of the 6 bytes and the second gets 2 before failing, hence byte 6 in
    // a file of 16.
    budget->readBytes = 6;
    auto s = test::failingOpener(budget)(dir / "in", OpenMode::Read);
    char buffer[4];
    readBytes(*s, buffer, 4);
    EXPECT_EQ(imageErrorText([&] { readBytes(*s, buffer, 4); }),
              "Cannot read file " + (dir / "in") + " at byte 6: injected read failure")
        << "a failed read succeeded";
}

TEST(Codec, ShortWriteThrowsNamingTheFileAndTheReason) {
    TempDir dir;
    auto budget = std::make_shared<test::FaultBudget>();
    // Two bytes go to the first write, so the second gets one of its four out.
    budget->writeBytes = 3;
    writeFile(dir / "out", "");
    auto s = test::failingOpener(budget)(dir / "out", OpenMode::Write);
    writeBytes(*s, "ab", 2);
    EXPECT_EQ(imageErrorText([&] { writeBytes(*s, "cdef", 4); }),
              "Cannot write to file " + (dir / "out") + ": No space left on device")
        << "a short write succeeded";
}

} // namespace
} // namespace diskorra
