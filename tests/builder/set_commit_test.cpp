// A split set replacing an older, longer one through its journal: at every
// step of the commit a failure leaves the old set whole, a program killed
// there leaves either a set that reads whole (old or new) or a journal that
// keeps readers out, and the next run (a repair, or writing the set again)
// leaves one whole set and no hidden file; a file committed with the set (a
// manifest of its parts) always describes the parts beside it. Stray parts
// past the new set's last go with the old set, or are refused without leave
// to replace.
#include "builder/convert_image.hpp"
#include "builder/create_iso.hpp"
#include "build_support.hpp"
#include "host/file_stream.hpp"
#include "host/set_journal.hpp"
#include "image/image_error.hpp"
#include "image/part_names.hpp"
#include "image/sector_source.hpp"
#include "support/container_writer.hpp"
#include "support/forwarding_stream.hpp"
#include "support/image_errors.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <map>

#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace diskorra::test {
namespace {

namespace stdfs = std::filesystem;

ImageOptions splitPlain() {
    ImageOptions o;
    o.format.split = true;
    o.format.splitAt = 64 * 2048;
    return o;
}

// The image the set at path reads as, or the reader's refusal.
std::string readBack(const std::string& path) {
    try {
        return readAll(*openSectorSource(path, fileStreamOpener()));
    } catch (const ImageError& e) {
        return std::string("refused: ") + e.what();
    }
}

// A stand-in for a manifest: each part's name and a digest of its bytes, so
// that one made of another run's parts shows.
std::string describeParts(const std::vector<std::pair<std::string, std::string>>& parts) {
    std::string text;
    for (const auto& [name, bytes] : parts) text += name + " " + std::to_string(std::hash<std::string>{}(bytes)) + "\n";
    return text;
}

ImageOptions::Companion partsCompanion(const std::string& output) {
    return {stdfs::path(output).replace_extension(".parts").string(), [](const std::vector<Stream*>& parts) {
                std::vector<std::pair<std::string, std::string>> read;
                for (Stream* part : parts) {
                    std::string bytes(std::size_t(part->size()), '\0');
                    if (!part->seek(0) || part->read(bytes.data(), bytes.size()) != bytes.size())
                        throw ImageError(ErrorKind::Host, "Cannot read back " + part->path());
                    read.emplace_back(stdfs::path(part->path()).filename().string(), std::move(bytes));
                }
                return describeParts(read);
            }};
}

// What the companion of the set in dir should say of the parts there now.
std::string describeSetIn(const std::string& dir) {
    std::vector<std::pair<std::string, std::string>> parts;
    for (int n = 1; stdfs::exists(dir + "/set." + std::to_string(n) + ".iso"); ++n) {
        const std::string name = "set." + std::to_string(n) + ".iso";
        parts.emplace_back(name, readFile(dir + "/" + name));
    }
    return describeParts(parts);
}

std::vector<std::string> baseNames(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const std::string& p : paths) names.push_back(stdfs::path(p).filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A step of a commit that a test stops at: a part taking its place, going
// back, losing its old file, or the journal being written.
enum class Step { Publish, Restore, DropOld, Journal };
const char* stepName(Step s) {
    return s == Step::Publish ? "publish" : s == Step::Restore ? "restore" : s == Step::DropOld ? "drop old" : "journal";
}

// Passes every call through, announcing the commit's steps to atStep before
// (and, with after set, after) each is taken.
class SteppedStream final : public ForwardingStream {
public:
    using Hook = std::function<void(Step, bool after, const std::string& path)>;
    SteppedStream(std::unique_ptr<Stream> inner, Hook hook, bool journal)
        : ForwardingStream(std::move(inner)), hook_(std::move(hook)), journal_(journal) {}
    void commit() override { step(journal_ ? Step::Journal : Step::Publish, [&] { inner_->commit(); }); }
    void publish() override { step(Step::Publish, [&] { inner_->publish(); }); }
    void restore() override { step(Step::Restore, [&] { inner_->restore(); }); }
    void dropOld() override { step(Step::DropOld, [&] { inner_->dropOld(); }); }

private:
    void step(Step s, const std::function<void()>& take) {
        hook_(s, false, path());
        take();
        hook_(s, true, path());
    }
    Hook hook_;
    bool journal_;
};

StreamOpener steppedOpener(SteppedStream::Hook hook) {
    return [hook](const std::string& path, OpenMode mode) -> std::unique_ptr<Stream> {
        std::unique_ptr<Stream> stream = openFileStream(path, mode);
        if (mode == OpenMode::Read) return stream;
        return std::make_unique<SteppedStream>(std::move(stream), hook, path.ends_with(".journal"));
    };
}

// Old set of 4 parts, new of 2: the old set's parts 3 and 4 go with it.
struct Sets {
    TempDir dir;
    std::string oldImage, newImage, thirdImage, output;
    std::vector<std::string> oldParts;
    ImageOptions options = splitPlain(); // how every set is written, the old one too
    explicit Sets(bool companion = false) {
        oldImage = builtImage(dir.path(), "old.iso", 400000, 3);
        newImage = builtImage(dir.path(), "new.iso", 150000, 4);
        thirdImage = builtImage(dir.path(), "third.iso", 200000, 5);
        makeDirs(dir / "out");
        output = dir / "out/set.iso";
        if (companion) options.companion = partsCompanion(output);
        reset();
    }
    void reset() {
        stdfs::remove_all(dir / "out");
        makeDirs(dir / "out");
        NullReportSink sink;
        oldParts = convertImage(oldImage, output, options, sink).parts;
    }
};

struct Point {
    Step step;
    bool after;
    int occurrence; // of that step, counted from 1
};

// Every step a clean commit of the new set over the old one takes, and
// (when a publish is refused at refuse) every step of the way back.
std::vector<Point> stepsOf(Sets& sets, int refuse = 0) {
    std::vector<Point> points;
    std::map<Step, int> seen;
    int publishes = 0;
    StreamOpener open = steppedOpener([&](Step s, bool after, const std::string&) {
        if (!after) ++seen[s];
        points.push_back(Point{s, after, seen[s]});
        if (s == Step::Publish && !after && ++publishes == refuse) throw ImageError(ErrorKind::Host, "Cannot create file: refused for the test");
    });
    NullReportSink sink;
    try {
        convertImage(sets.newImage, sets.output, sets.options, sink, open);
    } catch (const ImageError&) {
    }
    sets.reset();
    return points;
}

std::string describe(const Point& p) {
    return std::string(p.after ? "after " : "before ") + stepName(p.step) + " #" + std::to_string(p.occurrence);
}

TEST(SetCommit, ARefusedPartLeavesTheOldSetWholeAndNoHiddenFile) {
    Sets sets;
    const std::string oldBytes = readFile(sets.oldImage);
    const std::vector<std::string> before = sortedNames(sets.dir / "out");
    for (int refuse : {1, 2}) {
        SCOPED_TRACE("publish " + std::to_string(refuse) + " refused");
        NullReportSink sink;
        int publishes = 0;
        StreamOpener open = steppedOpener([&](Step s, bool after, const std::string&) {
            if (s == Step::Publish && !after && ++publishes == refuse)
                throw ImageError(ErrorKind::Host, "Cannot create file: refused for the test");
        });
        EXPECT_THROW(convertImage(sets.newImage, sets.output, splitPlain(), sink, open), ImageError);
        EXPECT_EQ(sortedNames(sets.dir / "out"), before);
        EXPECT_TRUE(readBack(sets.output) == oldBytes);
    }
}

TEST(SetCommit, StrayPartsPastTheNewSetGoWithTheOldOneOrAreRefused) {
    Sets sets;
    // A stray part beyond a gap: the reader would take it for the new set's continuation.
    writeFile(sets.dir / "out/set.9.iso", "stray");
    NullReportSink sink;
    ImageOptions keep = splitPlain();
    keep.replace = false;
    stdfs::remove(sets.dir / "out/set.1.iso");
    stdfs::remove(sets.dir / "out/set.2.iso");
    expectImageError([&] { convertImage(sets.newImage, sets.output, keep, sink); }, sets.dir / "out/set.3.iso");
    EXPECT_EQ(readFile(sets.dir / "out/set.9.iso"), "stray");

    const std::vector<std::string> written = convertImage(sets.newImage, sets.output, splitPlain(), sink).parts;
    EXPECT_EQ(sortedNames(sets.dir / "out"), baseNames(written)) << "the old parts and the stray went with the old set";
    EXPECT_TRUE(readBack(sets.output) == readFile(sets.newImage));
}

TEST(SetCommit, WithoutLeaveAFileThatAppearsMeanwhileIsNotReplaced) {
    TempDir dir;
    const std::string image = builtImage(dir.path(), "new.iso", 150000, 4);
    for (bool split : {false, true}) {
        SCOPED_TRACE(split ? "split" : "one file");
        makeDirs(dir / "out");
        ImageOptions options = split ? splitPlain() : ImageOptions{};
        options.replace = false;
        const std::string output = dir / "out/game.iso";
        const std::string first = split ? dir / "out/game.1.iso" : output;
        // The file appears after the output was opened, before it takes its place.
        StreamOpener open = [&](const std::string& path, OpenMode mode) -> std::unique_ptr<Stream> {
            std::unique_ptr<Stream> stream = openFileStream(path, mode);
            if (path == first) writeFile(first, "theirs");
            return stream;
        };
        NullReportSink sink;
        const std::string failure = "Cannot create file " + first;
        if (const auto e = expectImageError([&] { convertImage(image, output, options, sink, open); }, failure)) {
            EXPECT_EQ(std::string(e->what()).find(failure), 0u) << e->what();
            const std::string text = std::string(e->what()) + ": " + e->reason();
            EXPECT_NE(text.find("appeared while the image was written"), std::string::npos) << text;
        }
        EXPECT_EQ(readFile(first), "theirs");
        EXPECT_EQ(sortedNames(dir / "out"), std::vector<std::string>{stdfs::path(first).filename().string()});
        stdfs::remove_all(dir / "out");
    }
}

#ifndef _WIN32
// What a child killed at point left, once the next run has run.
enum class NextRun { Repair, WriteAgain };

// Runs the commit of the new set over the old one in a child killed at point.
void runKilled(Sets& sets, const Point& point, int refuse) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::map<Step, int> seen;
        int publishes = 0;
        StreamOpener open = steppedOpener([&](Step s, bool after, const std::string&) {
            if (!after) ++seen[s];
            if (s == point.step && after == point.after && seen[s] == point.occurrence) ::raise(SIGKILL);
            if (s == Step::Publish && !after && ++publishes == refuse)
                throw ImageError(ErrorKind::Host, "Cannot create file: refused for the test");
        });
        NullReportSink sink;
        try {
            convertImage(sets.newImage, sets.output, sets.options, sink, open);
        } catch (...) {
        }
        ::_exit(0); // not stopped: the point was never reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed there";
}

void killAt(Sets& sets, const Point& point, const std::string& newBytes, const std::string& oldBytes, NextRun next,
            int refuse) {
    runKilled(sets, point, refuse);
    if (::testing::Test::HasFatalFailure()) return;

    // Never a mixed set read as whole: the set reads as old or new, or the journal keeps readers out.
    const std::string read = readBack(sets.output);
    const bool journaled = stdfs::exists(setJournalPath(sets.output));
    if (journaled) EXPECT_EQ(read.find("refused: Cannot read image " + sets.output), 0u) << read.substr(0, 200);
    else EXPECT_TRUE(read == oldBytes || read == newBytes) << read.substr(0, 200);
    const std::optional<ImageOptions::Companion>& companion = sets.options.companion;
    // Without a journal the set is whole, and so is what its companion says of it.
    if (companion && !journaled) {
        EXPECT_EQ(readFile(companion->path), describeSetIn(sets.dir / "out"));
    }

    std::string expected;
    if (next == NextRun::Repair) {
        std::vector<std::string> alongside;
        if (companion) alongside.push_back(companion->path);
        EXPECT_EQ(repairSet(sets.output, fileStreamOpener(), alongside), journaled);
        expected = readBack(sets.output);
        EXPECT_TRUE(expected == oldBytes || expected == newBytes) << expected.substr(0, 200);
    } else {
        NullReportSink sink;
        convertImage(sets.thirdImage, sets.output, sets.options, sink);
        expected = readFile(sets.thirdImage);
        EXPECT_TRUE(readBack(sets.output) == expected);
    }
    // One whole set: its parts numbered from 1 without a gap, its companion
    // describing them, and nothing hidden beside them.
    std::vector<std::string> names = sortedNames(sets.dir / "out");
    if (companion) {
        EXPECT_EQ(readFile(companion->path), describeSetIn(sets.dir / "out"));
        std::erase(names, stdfs::path(companion->path).filename().string());
    }
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], "set." + std::to_string(i + 1) + ".iso");
}

// A journal left by a killed commit: readers refuse the set, naming it and
// the repair, which makes it whole.
TEST(PosixSetCommit, AnUnfinishedJournalKeepsReadersOutUntilRepaired) {
    Sets sets;
    runKilled(sets, Point{Step::Publish, true, 1}, 0);
    const std::string journal = setJournalPath(sets.output);
    ASSERT_TRUE(stdfs::exists(journal));
    const std::string refused = readBack(sets.dir / "out/set.2.iso");
    EXPECT_EQ(refused.find("refused: Cannot read image " + sets.output), 0u) << refused;
    EXPECT_NE(refused.find("diskorra-cli repair " + sets.output), std::string::npos) << refused;

    EXPECT_TRUE(repairSet(sets.output, fileStreamOpener()));
    EXPECT_FALSE(stdfs::exists(journal));
    EXPECT_TRUE(readBack(sets.output) == readFile(sets.newImage)) << "finished: the journal was past its start";
    for (const std::string& name : sortedNames(sets.dir / "out")) EXPECT_FALSE(name.starts_with(".")) << name;
    EXPECT_FALSE(repairSet(sets.output, fileStreamOpener())) << "nothing left to repair";
}

// Kills a commit of the new set over the old one at each of its steps, and
// of one turning back at part 2, then runs the next run.
void killAtEveryStep(bool companion) {
    Sets sets(companion);
    const std::string oldBytes = readFile(sets.oldImage), newBytes = readFile(sets.newImage);
    {
        NullReportSink sink;
        TempDir probe;
        const auto newParts = convertImage(sets.newImage, probe / "set.iso", splitPlain(), sink).parts;
        ASSERT_GT(sets.oldParts.size(), newParts.size()) << "the old set must be the longer, to have parts that go";
        ASSERT_GE(newParts.size(), 2u);
    }
    const struct {
        const char* what;
        int refuse; // the publish refused, so that the commit turns back; 0 for none
    } commits[] = {{"a commit", 0}, {"a commit turning back at part 2", 2}};
    for (const auto& commit : commits) {
        const std::vector<Point> points = stepsOf(sets, commit.refuse);
        ASSERT_GE(points.size(), 8u) << commit.what;
        for (const Point& point : points) {
            for (NextRun next : {NextRun::Repair, NextRun::WriteAgain}) {
                SCOPED_TRACE(std::string(commit.what) + ", killed " + describe(point) +
                             (next == NextRun::Repair ? ", then repaired" : ", then written again"));
                killAt(sets, point, newBytes, oldBytes, next, commit.refuse);
                sets.reset();
            }
        }
    }
}

TEST(PosixSetCommit, AProgramKilledAtAnyStepLeavesOneWholeSetAfterTheNextRun) {
    for (bool companion : {false, true}) {
        SCOPED_TRACE(companion ? "with a file committed with the set" : "parts alone");
        killAtEveryStep(companion);
    }
}
#endif

} // namespace
} // namespace diskorra::test
