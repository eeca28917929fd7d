// A build that fails or is stopped leaves an existing image as it was and no
// temporary file beside it; only a complete image replaces the old one.
#include "builder/create_iso.hpp"
#include "faults/fault_points.hpp"
#include "image/format.hpp"
#include "image/image_error.hpp"
#include "support/cancelling_sink.hpp"
#include "support/failing_stream.hpp"
#include "support/image_errors.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

namespace diskorra::test {
namespace {

namespace stdfs = std::filesystem;

// Far shorter than the image area a build writes, so comparing the whole file tells the old image
// from a new one.
const std::string kOldImage = "an image from an earlier build";

// Lists one level only, files and directories alike. A set makes the comparison independent of the
// order in which the directory is walked, and a leftover under any name shows up.
std::set<std::string> namesIn(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : stdfs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// The two files hold 40005 bytes together, so a read budget of 20000 runs out before the content
// has been read through.
void writeContent(const TempDir& dir) {
    makeDirs(dir / "root/sub");
    writeFile(dir / "root/a.txt", "alpha");
    writeFile(dir / "root/sub/b.bin", std::string(40000, 'b'));
}

struct FailedBuild {
    const char* what;
    // An opener that makes the build fail, given the content root.
    std::function<StreamOpener(const std::string& root)> opener;
};

// Takes a pointer to member so that one helper can limit either reads or writes; the other limit
// keeps its default. The budget is shared by the streams the opener makes, so the bytes add up
// over the whole build, not per file.
StreamOpener failingAfter(std::int64_t FaultBudget::*kind, std::int64_t bytes) {
    auto budget = std::make_shared<FaultBudget>();
    (*budget).*kind = bytes;
    return failingOpener(budget);
}

const FailedBuild kFailedBuilds[] = {
    {"a source that becomes unreadable",
     [](const std::string& root) -> StreamOpener {
         // The file is deleted at the moment it is opened, after it was there for the build to
         // find, so the open itself fails. The root is captured by value because the returned
         // opener outlives this call.
         return [root](const std::string& path, OpenMode mode) {
             if (path == native(root + "/sub/b.bin")) stdfs::remove(path);
             return openFileStream(path, mode);
         };
     }},
    {"a source read that fails halfway", [](const std::string&) { return failingAfter(&FaultBudget::readBytes, 20000); }},
    {"a full disk in the body", [](const std::string&) { return failingAfter(&FaultBudget::writeBytes, 560000); }},
    {"a full disk in the header", [](const std::string&) { return failingAfter(&FaultBudget::writeBytes, 1000); }},
};

TEST(BuildKeepsOldImage, AFailedBuildLeavesTheOldImageAndNoTemporaryFile) {
    for (const FailedBuild& c : kFailedBuilds) {
        SCOPED_TRACE(c.what);
        // Each case needs its own directory, since the first one deletes a source file.
        TempDir dir;
        writeContent(dir);
        makeDirs(dir / "out");
        writeFile(dir / "out/game.iso", kOldImage);
        NullReportSink sink;
        EXPECT_THROW(createISO(dir / "out/game.iso", dir / "root", sink, c.opener(dir / "root")), ImageError);
        EXPECT_TRUE(readFile(dir / "out/game.iso") == kOldImage) << "the old image changed";
        EXPECT_EQ(namesIn(dir / "out"), std::set<std::string>{"game.iso"});
    }
}

// Stops the build at the first, second, ... question until one run completes;
// every stopped run keeps the old image and leaves nothing else.
TEST(BuildKeepsOldImage, CancellingAtEveryBlockLeavesTheOldImageAndNoTemporaryFile) {
    TempDir dir;
    writeContent(dir);
    makeDirs(dir / "out");
    const std::string image = dir / "out/game.iso";
    long stopAt = 0;
    for (;; ++stopAt) {
        SCOPED_TRACE("stopped at question " + std::to_string(stopAt));
        // Written again each round, so that every stopped run is checked against an old image in
        // place.
        writeFile(image, kOldImage);
        CancellingSink sink(stopAt);
        try {
            createISO(image, dir / "root", sink);
        } catch (const OperationCancelled&) {
            EXPECT_TRUE(readFile(image) == kOldImage) << "the old image changed";
            EXPECT_EQ(namesIn(dir / "out"), std::set<std::string>{"game.iso"});
            continue;
        }
        // A build that asks five questions is stopped with stopAt 0 to 4 and completes at 5,
        // having asked no more than stopAt times.
        EXPECT_LT(sink.asked(), stopAt + 1) << "a build asked and did not stop";
        break;
    }
    // Here stopAt equals the number of stopped runs, which guards against a loop that ended early
    // because the build hardly asked.
    EXPECT_GT(stopAt, format::kHeaderBlocks) << "each block of the header area asks";
    EXPECT_TRUE(readFile(image) != kOldImage) << "the completed build did not replace the image";
    EXPECT_EQ(namesIn(dir / "out"), std::set<std::string>{"game.iso"});
}

TEST(BuildKeepsOldImage, ATargetHeldByAnotherOpenerIsNotReplaced) {
    TempDir dir;
    writeContent(dir);
    writeFile(dir / "game.iso", kOldImage);
    // Stays open during the whole build, which must then fail with the text for a file it cannot
    // create.
    auto held = openFileStream(dir / "game.iso", OpenMode::Read);
    NullReportSink sink;
    EXPECT_EQ(imageErrorText([&] { createISO(dir / "game.iso", dir / "root", sink); }),
              "Cannot create file " + (dir / "game.iso"))
        << "replaced a held image";
    // Released first, so the check below reads the file with no other opener holding it.
    held.reset();
    EXPECT_TRUE(readFile(dir / "game.iso") == kOldImage) << "the old image changed";
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"game.iso", "root"}));
}

} // namespace
} // namespace diskorra::test
