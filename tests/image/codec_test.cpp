// The little-endian codec: field reads and writes, padding, the reader's
// alignment skip, and the errors of reads and writes that come up short.
#include "host/file_stream.hpp"
#include "image/codec.hpp"
#include "image/image_error.hpp"
#include "support/failing_stream.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace diskorra {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

struct WriteCase {
    const char* what;
    std::function<void(Stream&)> write;
    std::string bytes;
};

TEST(Codec, WritesLittleEndianFieldsAndText) {
    const WriteCase cases[] = {
        {"u8 keeps the low byte", [](Stream& s) { writeU8(s, 0x1FF); }, "\xFF"},
        {"u16 keeps the low two bytes", [](Stream& s) { writeU16(s, 0x12345); }, "\x45\x23"},
        {"u32", [](Stream& s) { writeU32(s, 0x89ABCDEF); }, "\xEF\xCD\xAB\x89"},
        {"u32 pair is low then high", [](Stream& s) { writeU32Pair(s, 1, 0x02000000); },
         std::string("\x01\0\0\0\0\0\0\x02", 8)},
        {"chars without length or terminator", [](Stream& s) { writeChars(s, "ab\xE9"); }, "ab\xE9"},
        {"empty chars write nothing", [](Stream& s) { writeChars(s, ""); }, ""},
        {"padTo at a multiple writes nothing", [](Stream& s) { padTo(s, 2048, 0xFF); }, ""},
        {"padTo fills up to the multiple", [](Stream& s) { writeU8(s, 7); padTo(s, 4, 0xFF); }, "\x07\xFF\xFF\xFF"},
        {"padTo after a full unit adds nothing", [](Stream& s) { writeU32(s, 0); padTo(s, 4, 0xFF); }, std::string(4, '\0')},
    };
    TempDir dir;
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        {
            auto s = openFileStream(dir / "out", OpenMode::Create);
            c.write(*s);
            EXPECT_EQ(s->position(), std::int64_t(c.bytes.size()));
        }
        EXPECT_EQ(readFile(dir / "out"), c.bytes);
    }
}

TEST(Codec, ReadsLittleEndianFieldsAndText) {
    TempDir dir;
    writeFile(dir / "in", std::string("\xFE\x34\x12\xEF\xCD\xAB\x89XBOX\xFF\xFF\xFF\xFF", 15));
    auto s = openFileStream(dir / "in", OpenMode::Read);
    EXPECT_EQ(readU8(*s), 0xFE);
    EXPECT_EQ(readU16(*s), 0x1234);
    EXPECT_EQ(readU32(*s), 0x89ABCDEFu);
    EXPECT_EQ(readChars(*s, 0), "");
    EXPECT_EQ(readChars(*s, 4), "XBOX");
    EXPECT_EQ(readU32(*s), 0xFFFFFFFFu);
    EXPECT_EQ(s->position(), 15);
}

TEST(Codec, AlignmentSkipMovesWithoutReading) {
    struct Case {
        std::int64_t from, to;
    };
    const Case cases[] = {{0, 0}, {1, 4}, {3, 4}, {4, 4}, {5, 8}, {2047, 2048}};
    TempDir dir;
    writeFile(dir / "in", "");
    // The file is empty, so any read would fail: the skip must only seek.
    auto s = openFileStream(dir / "in", OpenMode::Read);
    for (const Case& c : cases) {
        s->seek(c.from);
        skipAlign4(*s);
        EXPECT_EQ(s->position(), c.to) << "from " << c.from;
    }
}

TEST(Codec, ShortReadsThrowNamingTheFile) {
    const std::function<void(Stream&)> reads[] = {
        [](Stream& s) { readU8(s); },
        [](Stream& s) { readU16(s); },
        [](Stream& s) { readU32(s); },
        [](Stream& s) { readChars(s, 2); },
    };
    TempDir dir;
    writeFile(dir / "in", "\x01");
    for (const auto& read : reads) {
        auto s = openFileStream(dir / "in", OpenMode::Read);
        s->seek(1);
        try {
            read(*s);
            ADD_FAILURE() << "a read past the end succeeded";
        } catch (const ImageError& e) {
            EXPECT_NE(std::string(e.what()).find("Unexpected end of file " + (dir / "in")), std::string::npos) << e.what();
        }
    }
}

TEST(Codec, ReadFailingBeforeTheEndIsNotCalledTheEndOfTheFile) {
    TempDir dir;
    writeFile(dir / "in", std::string(16, 'x'));
    auto budget = std::make_shared<test::FaultBudget>();
    budget->readBytes = 6;
    auto s = test::failingOpener(budget)(dir / "in", OpenMode::Read);
    readU32(*s);
    try {
        readU32(*s);
        FAIL() << "a failed read succeeded";
    } catch (const ImageError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot read file " + (dir / "in") + " at byte 6: injected read failure");
    }
}

TEST(Codec, ShortWriteThrowsNamingTheFileAndTheReason) {
    TempDir dir;
    auto budget = std::make_shared<test::FaultBudget>();
    budget->writeBytes = 3;
    auto s = test::failingOpener(budget)(dir / "out", OpenMode::Create);
    writeU16(*s, 1);
    try {
        writeU32(*s, 2);
        FAIL() << "a short write succeeded";
    } catch (const ImageError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot write to file " + (dir / "out") + ": No space left on device");
    }
}

} // namespace
} // namespace diskorra
