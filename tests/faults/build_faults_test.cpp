// The build under failing streams and changing sources: every failure ends
// the build with an ImageError naming the file concerned, every stream is
// closed, and nothing claims success.
#include "host/file_stream.hpp"
#include "builder/create_iso.hpp"
#include "faults/fault_points.hpp"
#include "image/image_error.hpp"
#include "support/failing_stream.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>

namespace diskorra::test {
namespace {

// Data that no chunk of which is all zeros, since the builder turns zero chunks into holes.
std::string pattern(std::size_t n, int seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = char(1 + (i * 7 + std::size_t(seed)) % 251);
    return s;
}

// Files below, at and above the sector and the copy chunk, nested and empty directories.
void writeContent(const TempDir& dir) {
    makeDirs(dir / "root/sub/deeper");
    makeDirs(dir / "root/empty");
    writeFile(dir / "root/a.bin", pattern(5000, 1));
    writeFile(dir / "root/big.bin", pattern(40000, 2));
    writeFile(dir / "root/empty.txt", "");
    writeFile(dir / "root/sub/b.txt", "hello");
    writeFile(dir / "root/sub/deeper/c", pattern(2048, 3));
}

TEST(BuildFaults, EveryFailedReadOrWriteEndsTheBuildWithAnErrorNamingTheFile) {
    TempDir dir;
    writeContent(dir);
    const std::string image = dir / "out.iso";

    auto trace = std::make_shared<CallTrace>();
    NullReportSink quiet;
    createISO(image, dir / "root", quiet, tracingOpener(trace));

    for (const FaultKind& kind : kFaultKinds) {
        const auto points = failurePoints((*trace).*kind.calls);
        ASSERT_FALSE(points.empty()) << kind.name;
        for (const FailurePoint& point : points) {
            SCOPED_TRACE(std::string(kind.name) + " fail after " + std::to_string(point.budget) + " bytes, in " + point.path);
            auto budget = std::make_shared<FaultBudget>();
            (*budget).*kind.budget = point.budget;
            TextSink sink;
            try {
                createISO(image, dir / "root", sink, failingOpener(budget));
                ADD_FAILURE() << "the build reported no failure";
            } catch (const ImageError& e) {
                EXPECT_NE(std::string(e.what()).find(point.path), std::string::npos) << e.what();
            }
            EXPECT_EQ(budget->openStreams, 0);
            EXPECT_FALSE(sink.claimsSuccess());
        }
    }
}

// What happens to a source file after the scan listed it and just before the
// build opens it; run by an opener that alters the victim first.
struct SourceChange {
    const char* name;
    std::function<void(const std::string& path)> change;
    const char* expected; // start of the error text, followed by the path
};

void replaceWithDirectory(const std::string& path) {
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
}

const SourceChange kSourceChanges[] = {
    {"vanishes", [](const std::string& p) { std::filesystem::remove(p); }, "Cannot open file "},
    {"becomes a directory", replaceWithDirectory, "Cannot open file "},
    // Its entry, written before its data, records the size the scan found.
    {"grows", [](const std::string& p) { writeFile(p, "hello, world"); }, "Cannot read file "},
    {"shrinks", [](const std::string& p) { writeFile(p, "he"); }, "Cannot read file "},
    {"is emptied", [](const std::string& p) { writeFile(p, ""); }, "Cannot read file "},
};

#ifndef _WIN32
void replaceWithFifo(const std::string& path) {
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
}

const SourceChange kPosixSourceChanges[] = {
    // Opening a FIFO for reading would wait for a writer forever.
    {"becomes a FIFO", replaceWithFifo, "Cannot open file "},
    {"becomes unreadable", [](const std::string& p) { std::filesystem::permissions(p, std::filesystem::perms::none); },
     "Cannot open file "},
};
#endif

class SourceChanges : public ::testing::TestWithParam<SourceChange> {};
void PrintTo(const SourceChange& c, std::ostream* os) { *os << c.name; }

TEST_P(SourceChanges, EndTheBuildWithAnErrorNamingTheFile) {
    const SourceChange& change = GetParam();
#ifndef _WIN32
    if (std::string(change.name) == "becomes unreadable" && ::geteuid() == 0)
        GTEST_SKIP() << "running as root, which reads files whatever their permissions";
#endif
    TempDir dir;
    writeContent(dir);
    const std::string victim = dir / "root/sub/b.txt";

    auto budget = std::make_shared<FaultBudget>();
    StreamOpener failing = failingOpener(budget);
    StreamOpener opener = [&](const std::string& path, OpenMode mode) {
        if (path == victim && mode == OpenMode::Read) change.change(path);
        return failing(path, mode);
    };
    TextSink sink;
    try {
        createISO(dir / "out.iso", dir / "root", sink, opener);
        ADD_FAILURE() << "the build reported no failure";
    } catch (const ImageError& e) {
        EXPECT_EQ(std::string(e.what()), change.expected + victim);
    }
    EXPECT_EQ(budget->openStreams, 0);
    EXPECT_FALSE(sink.claimsSuccess());
}

std::string changeName(const ::testing::TestParamInfo<SourceChange>& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(AfterTheScan, SourceChanges, ::testing::ValuesIn(kSourceChanges), changeName);
#ifndef _WIN32
INSTANTIATE_TEST_SUITE_P(PosixAfterTheScan, SourceChanges, ::testing::ValuesIn(kPosixSourceChanges), changeName);
#endif

// A source that another opener holds cannot be read; the build says which.
TEST(BuildFaults, SourceHeldByAnotherOpenerEndsTheBuild) {
    TempDir dir;
    writeContent(dir);
    auto held = openFileStream(dir / "root/a.bin", OpenMode::Read);
    NullReportSink sink;
    try {
        createISO(dir / "out.iso", dir / "root", sink);
        ADD_FAILURE() << "the build reported no failure";
    } catch (const ImageError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + (dir / "root/a.bin"));
    }
}

#ifndef _WIN32
// A source that shrinks while it is copied would leave an entry recording more
// data than the image holds. (A Windows file held without sharing cannot shrink.)
TEST(PosixBuildFaults, SourceShrinkingDuringTheCopyEndsTheBuild) {
    TempDir dir;
    writeContent(dir);
    // Larger than any read-ahead, so the cut is seen by a later read.
    const std::string victim = dir / "root/huge.bin";
    writeFile(victim, pattern(400000, 4));
    StreamOpener opener = [&](const std::string& path, OpenMode mode) {
        auto stream = openFileStream(path, mode);
        // The caller learns the size after this returns, so the file is cut after the first read.
        if (path != victim) return stream;
        struct Shrinking final : ForwardingStream {
            using ForwardingStream::ForwardingStream;
            bool cut = false;
            std::size_t read(void* b, std::size_t n) override {
                std::size_t got = inner_->read(b, n);
                if (!cut) {
                    cut = true;
                    EXPECT_EQ(::truncate(inner_->path().c_str(), 20000), 0);
                }
                return got;
            }
        };
        return std::unique_ptr<Stream>(std::make_unique<Shrinking>(std::move(stream)));
    };
    NullReportSink sink;
    try {
        createISO(dir / "out.iso", dir / "root", sink, opener);
        ADD_FAILURE() << "the build reported no failure";
    } catch (const ImageError& e) {
        EXPECT_NE(std::string(e.what()).find(victim), std::string::npos) << e.what();
    }
}
#endif

} // namespace
} // namespace diskorra::test
