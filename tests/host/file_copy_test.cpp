// Copying a range between two open files in the kernel: the bytes land at the
// target's position and move it, the source's stream is undisturbed, and what
// cannot be copied (past the source's end, streams that are not host files,
// the rest after a failed write) is left for the caller's own copy.
#include "host/file_stream.hpp"
#include "support/failing_stream.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace diskorra {
namespace {

using test::newFileStream;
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
    // The target is written from byte 4: sources from 4 past a page's start
    // line up with it.
    constexpr std::int64_t kPage = 4096;
    const std::string source = sample(4 + 73 * kPage);
    const Case cases[] = {
        {"a range inside", 4 + kPage, 70000, 70000},
        {"up to the end", 4 + 70 * kPage, 3 * kPage, 3 * kPage},
        {"past the end stops at it", 4 + 72 * kPage, 5000, kPage},
        {"at the end copies nothing", 4 + 73 * kPage, 10, 0},
        {"offsets that lie differently in their pages", 1000, 70000, 70000},
        {"such offsets up to the end", 4 + 72 * kPage + 2048, 5000, kPage - 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeFile(dir / "in", source);
        auto in = openFileStream(dir / "in", OpenMode::Read);
        in->seek(7);
        {
            auto out = newFileStream(dir / "out");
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
        auto plain = newFileStream(dir / "plain");
        EXPECT_EQ(copyFileRange(*wrapped, 0, *plain, 100), 0u);
        EXPECT_EQ(plain->position(), 0);
    }
    auto in = openFileStream(dir / "in", OpenMode::Read);
    writeFile(dir / "out", "");
    auto out = test::failingOpener(budget)(dir / "out", OpenMode::Write);
    EXPECT_EQ(copyFileRange(*in, 0, *out, 100), 0u);
    EXPECT_EQ(out->position(), 0);
}

#ifndef _WIN32
// 30 pages out of a source of 40, into a target that holds 4 bytes already,
// from an offset that lies in its page as the target's does and from one that does not.
constexpr std::int64_t kPageSize = 4096;
constexpr std::size_t kRange = 30 * kPageSize;
struct RangeCase {
    const char* what;
    std::int64_t from;
};
constexpr RangeCase kRanges[] = {{"offsets that line up", 4 + kPageSize}, {"offsets that do not", 1000}};

// copy_file_range refuses to copy between two file systems; the copy is made all the same.
TEST(FileCopy, CopiesIntoAnotherFileSystem) {
    TempDir dir;
    const std::string other = "/dev/shm";
    struct stat here {}, there {};
    if (::stat(dir.path().c_str(), &here) != 0 || ::stat(other.c_str(), &there) != 0 || here.st_dev == there.st_dev ||
        ::access(other.c_str(), W_OK) != 0)
        GTEST_SKIP() << "no writable " << other << " on another file system than " << dir.path();
    TempDir target(other);
    const std::string source = sample(40 * kPageSize);
    writeFile(dir / "in", source);
    auto in = openFileStream(dir / "in", OpenMode::Read);
    for (const RangeCase& c : kRanges) {
        SCOPED_TRACE(c.what);
        {
            auto out = newFileStream(target / "out");
            out->write("head", 4);
            EXPECT_EQ(copyFileRange(*in, c.from, *out, kRange), kRange);
        }
        EXPECT_EQ(readFile(target / "out"), "head" + source.substr(std::size_t(c.from), kRange));
    }
}

// A file-size limit makes the target's writes fail part way, as a full disk
// does: what was copied is exactly what the target holds, and the caller's
// own copy of the rest makes the file whole.
TEST(FileCopy, AWriteThatFailsPartWayLeavesTheRestToTheCaller) {
    constexpr rlim_t kLimit = 20000;
    const std::string source = sample(40 * kPageSize);
    for (const RangeCase& c : kRanges) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeFile(dir / "in", source);
        auto in = openFileStream(dir / "in", OpenMode::Read);
        const std::size_t n = kRange;
        std::size_t copied = 0;
        {
            auto out = newFileStream(dir / "out");
            out->write("head", 4);
            rlimit old{};
            ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit limited = old;
            limited.rlim_cur = kLimit;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
            copied = copyFileRange(*in, c.from, *out, n);
            ::setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldHandler);
            EXPECT_LT(copied, n);
            EXPECT_LE(4 + copied, kLimit);
            EXPECT_EQ(out->position(), std::int64_t(4 + copied));
            const std::string rest = source.substr(std::size_t(c.from) + copied, n - copied);
            out->write(rest.data(), rest.size());
        }
        EXPECT_EQ(readFile(dir / "out"), "head" + source.substr(std::size_t(c.from), n));
    }
}
#endif

} // namespace
} // namespace diskorra
