// The build under failing streams and changing sources: every failure ends
// the build with an ImageError naming the file concerned, every stream is
// closed, and nothing claims success.
#include "host/file_stream.hpp"
#include "builder/create_iso.hpp"
#include "faults/fault_points.hpp"
#include "image/image_error.hpp"
#include "support/bytes.hpp"
#include "support/failing_stream.hpp"
#include "support/image_errors.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

namespace diskorra::test {
namespace {

// Files below, at and above the sector and the copy chunk, nested and empty directories.
void writeContent(const TempDir& dir) {
    makeDirs(dir / "root/sub/deeper");
    makeDirs(dir / "root/empty");
    writeFile(dir / "root/a.bin", patternBytes(5000, 1));
    writeFile(dir / "root/big.bin", patternBytes(40000, 2));
    writeFile(dir / "root/empty.txt", "");
    writeFile(dir / "root/sub/b.txt", "hello");
    writeFile(dir / "root/sub/deeper/c", patternBytes(2048, 3));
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
            expectImageError([&] { createISO(image, dir / "root", sink, failingOpener(budget)); }, point.path);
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
    EXPECT_EQ(imageErrorText([&] { createISO(dir / "out.iso", dir / "root", sink, opener); }),
              change.expected + victim)
        << "the build reported no failure";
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

// A source that a writer holds cannot be read; the build says which. (Another
// reader of it shares it.)
TEST(BuildFaults, SourceHeldByAWriterEndsTheBuild) {
    TempDir dir;
    writeContent(dir);
    auto held = openFileStream(dir / "root/a.bin", OpenMode::Write);
    NullReportSink sink;
    EXPECT_EQ(imageErrorText([&] { createISO(dir / "out.iso", dir / "root", sink); }),
              "Cannot open file " + (dir / "root/a.bin"))
        << "the build reported no failure";
}

#ifndef _WIN32
// A source changed by another program while it is copied: the image would hold
// neither its old contents nor its new, under an entry recording the size the
// scan found. (On Windows the reader admits no writer meanwhile.)
struct ChangeDuringCopy {
    const char* name;
    std::function<void(const std::string& path)> change;
};

void appendTo(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary | std::ios::app) << data;
}

void overwriteStart(const std::string& path) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file << "changed";
}

const ChangeDuringCopy kChangesDuringCopy[] = {
    {"shrinks", [](const std::string& p) { EXPECT_EQ(::truncate(p.c_str(), 20000), 0); }},
    {"grows", [](const std::string& p) { appendTo(p, std::string(5000, 'x')); }},
    {"is written in place", overwriteStart},
};

TEST(PosixBuildFaults, SourceChangedDuringItsCopyEndsTheBuildAndWritesNothing) {
    for (const ChangeDuringCopy& change : kChangesDuringCopy) {
        SCOPED_TRACE(change.name);
        TempDir dir;
        writeContent(dir);
        // Larger than any read-ahead, so a cut is seen by a later read.
        const std::string victim = dir / "root/huge.bin";
        writeFile(victim, patternBytes(400000, 4));
        // Written long ago, so a change now moves its time whatever the clock's grain.
        std::filesystem::last_write_time(victim, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        StreamOpener opener = [&](const std::string& path, OpenMode mode) {
            auto stream = openFileStream(path, mode);
            // The caller learns the size after this returns, so the file changes after the first read.
            if (path != victim) return stream;
            struct Changing final : ForwardingStream {
                Changing(std::unique_ptr<Stream> inner, const ChangeDuringCopy& change)
                    : ForwardingStream(std::move(inner)), change_(change) {}
                std::size_t read(void* b, std::size_t n) override {
                    std::size_t got = inner_->read(b, n);
                    if (!changed_) change_.change(inner_->path());
                    changed_ = true;
                    return got;
                }
                const ChangeDuringCopy& change_;
                bool changed_ = false;
            };
            return std::unique_ptr<Stream>(std::make_unique<Changing>(std::move(stream), change));
        };
        TextSink sink;
        const std::string failure = "Cannot read file " + victim;
        if (const auto e = expectImageError([&] { createISO(dir / "out.iso", dir / "root", sink, opener); }, failure)) {
            EXPECT_EQ(std::string(e->what()).find(failure), 0u) << e->what() << ": " << e->reason();
        }
        EXPECT_FALSE(sink.claimsSuccess());
        EXPECT_FALSE(std::filesystem::exists(dir / "out.iso"));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "only root/ is left";
    }
}
#endif

} // namespace
} // namespace diskorra::test
