// Copying a range between two open files in the kernel: the bytes land at the
// target's position and move it, the source's stream is undisturbed, and what
// cannot be copied (past the source's end, streams that are not host files) is
// left for the caller's own copy.
#include "host/file_stream.hpp"
#include "support/failing_stream.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace diskorra {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

std::string sample(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = char(i * 31 + i / 509);
    return s;
}

TEST(FileCopy, CopiesTheRangeToTheTargetsPosition) {
    struct Case {
        const char* what;
        std::int64_t from;
        std::size_t n;
        std::size_t copied; // bytes the source still has from there
    };
    const std::string source = sample(300000);
    const Case cases[] = {
        {"a range inside", 1000, 70000, 70000},
        {"up to the end", 290000, 10000, 10000},
        {"past the end stops at it", 299000, 5000, 1000},
        {"at the end copies nothing", 300000, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeFile(dir / "in", source);
        auto in = openFileStream(dir / "in", OpenMode::Read);
        in->seek(7);
        {
            auto out = openFileStream(dir / "out", OpenMode::Create);
            out->write("head", 4);
            EXPECT_EQ(copyFileRange(*in, c.from, *out, c.n), c.copied);
            EXPECT_EQ(out->position(), std::int64_t(4 + c.copied));
            out->write("tail", 4);
        }
        EXPECT_EQ(readFile(dir / "out"), "head" + source.substr(std::size_t(c.from), c.copied) + "tail");
        char next = 0;
        EXPECT_EQ(in->position(), 7) << "the source stream keeps its place";
        EXPECT_EQ(in->read(&next, 1), 1u);
        EXPECT_EQ(next, source[7]);
    }
}

TEST(FileCopy, StreamsThatAreNotHostFilesCopyNothing) {
    TempDir dir;
    writeFile(dir / "in", sample(5000));
    auto budget = std::make_shared<test::FaultBudget>();
    {
        auto wrapped = test::failingOpener(budget)(dir / "in", OpenMode::Read);
        auto plain = openFileStream(dir / "plain", OpenMode::Create);
        EXPECT_EQ(copyFileRange(*wrapped, 0, *plain, 100), 0u);
        EXPECT_EQ(plain->position(), 0);
    }
    auto in = openFileStream(dir / "in", OpenMode::Read);
    auto out = test::failingOpener(budget)(dir / "out", OpenMode::Create);
    EXPECT_EQ(copyFileRange(*in, 0, *out, 100), 0u);
    EXPECT_EQ(out->position(), 0);
}

} // namespace
} // namespace diskorra
