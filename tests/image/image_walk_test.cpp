// The image walk as its visitors see it: the order of the calls, what each
// entry carries (paths in both forms, byte positions of the image also on
// full-disc images), a visitor keeping the walk out of a directory, entries
// with unusable names, and reading a file's data in the middle of the walk.
#include "host/file_stream.hpp"
#include "image/image_error.hpp"
#include "image/image_walk.hpp"
#include "image/open_image.hpp"
#include "support/image_errors.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace diskorra {
namespace {

using namespace test;

// Writes one line per call; files also get their data, read while the walk is on.
class Recorder : public ImageVisitor {
public:
    // Keeps a reference, so the walk must outlive the recorder; onFile needs it to read data while
    // run() is still going.
    explicit Recorder(ImageWalk& walk) : walk_(walk) {}
    std::vector<std::string> calls;
    // The keys are the raw bytes of the image ("D\xE9/x"), while the lines in calls use the UTF-8
    // host path ("D\xC3\xA9/x").
    std::map<std::string, WalkEntry> entries; // by image path
    std::string skipDirectory;                // enterDirectory says no to this one

    // The root's host path is empty, which leaves two spaces in its line: "table  @540672 +48 d0".
    void enterTable(const WalkTable& t) override {
        calls.push_back("table " + t.hostPath + " @" + std::to_string(t.start) + " +" + std::to_string(t.size) + " d" +
                        std::to_string(t.depth));
    }
    void leaveTable(const WalkTable& t) override { calls.push_back("end " + t.hostPath); }
    // Runs for unusable names too. The entry is stored as a copy, so tests can look at it after
    // the walk has ended.
    void onEntry(const WalkEntry& e) override {
        calls.push_back(std::string("entry ") + e.hostPath + (e.usable ? "" : " (unusable)"));
        entries[e.imagePath] = e;
    }
    // An empty file still gets here and asks for 0 bytes, giving a line with nothing after the
    // "=".
    void onFile(const WalkEntry& e) override {
        std::string data(e.record.FileSize, '\0');
        walk_.readFileData(e, 0, data.data(), data.size());
        calls.push_back("file " + e.hostPath + " = " + data);
    }
    // The line is written before the answer, so a refused directory shows up in calls as well.
    bool enterDirectory(const WalkEntry& e) override {
        calls.push_back("dir " + e.hostPath);
        return e.hostPath != skipDirectory;
    }
    void leaveDirectory(const WalkEntry& e) override { calls.push_back("leave " + e.hostPath); }

private:
    ImageWalk& walk_;
};

// Copies of what the recorder gathered, since the recorder and the open image are gone when
// walkImage returns.
struct Walked {
    std::vector<std::string> calls;
    std::map<std::string, WalkEntry> entries;
};

// skip is a host path in UTF-8, and must be set before run(), which makes all the calls.
Walked walkImage(const std::string& path, const std::string& skip = "") {
    WalkedImage image(path, fileStreamOpener());
    Recorder recorder(image.walk());
    recorder.skipDirectory = skip;
    image.walk().run(recorder);
    return {recorder.calls, recorder.entries};
}

// Covers the awkward cases in one small tree: a name with the single byte 0xE9, which becomes the
// two bytes C3 A9 in host paths, a directory without entries, and a file without data.
const std::vector<Node> kTree{fileNode("a", "alpha"), dirNode("D\xE9", {fileNode("x", "xyz"), dirNode("e", {})}),
                              fileNode("z", "")};

// The walk goes depth first: all of D's table lies between its "dir" and "leave" lines, and z
// comes after. A record takes 14 bytes plus its name, rounded up to 4, so the three in the root
// take 16 each, 48 in all. Directory e is entered and left with no table between.
TEST(ImageWalk, CallsVisitorInTableOrderWithDataReadableDuringTheWalk) {
    TempDir dir;
    makeImage(kTree).writeTo(dir / "img.iso");
    // Root table at byte 540672 (a @0, "D\xE9" @16, z @32; 48 bytes); D's table at sector 266.
    EXPECT_EQ(walkImage(dir / "img.iso").calls,
              (std::vector<std::string>{"table  @540672 +48 d0", "entry a", "file a = alpha", "entry D\xC3\xA9",
                                        "dir D\xC3\xA9", "table D\xC3\xA9 @544768 +32 d1", "entry D\xC3\xA9/x",
                                        "file D\xC3\xA9/x = xyz", "entry D\xC3\xA9/e", "dir D\xC3\xA9/e", "leave D\xC3\xA9/e",
                                        "end D\xC3\xA9", "leave D\xC3\xA9", "entry z", "file z = ", "end "}));
}

// Here e comes before x, though kTree lists x first. The order ignores case: by plain byte values
// "D" would come before "a".
TEST(ImageWalk, TreeLayoutComesInSortedOrder) {
    TempDir dir;
    makeImage(kTree, Layout::Tree).writeTo(dir / "img.iso");
    std::vector<std::string> entries;
    for (const std::string& call : walkImage(dir / "img.iso").calls)
        if (call.rfind("entry ", 0) == 0) entries.push_back(call);
    EXPECT_EQ(entries, (std::vector<std::string>{"entry a", "entry D\xC3\xA9", "entry D\xC3\xA9/e", "entry D\xC3\xA9/x",
                                                 "entry z"}));
}

TEST(ImageWalk, PositionsArePositionsInTheImageFile) {
    // The second round puts the volume 0x18300000 bytes into the file, as on a full-disc image.
    // The maker's positions count from the start of the volume, so the partition is added to each;
    // a walk that reported volume positions would pass only the round with 0.
    for (std::int64_t partition : {std::int64_t(0), std::int64_t(0x18300000)}) {
        TempDir dir;
        MadeImage m = makeImage(kTree);
        m.writeTo(dir / "img.iso", partition);
        Walked w = walkImage(dir / "img.iso");
        for (const std::string path : {"a", "D\xE9", "D\xE9/x", "D\xE9/e", "z"}) {
            const WalkEntry& e = w.entries.at(path);
            EXPECT_EQ(e.recordPosition, partition + m.entryAt.at(path)) << path;
            // The end includes the padding to a multiple of 4: a name of one byte gives 14 + 1 =
            // 15, rounded up to 16.
            EXPECT_EQ(e.endPosition, e.recordPosition + (14 + std::int64_t(e.record.FileNameLen) + 3) / 4 * 4) << path;
            EXPECT_EQ(e.dataPosition, partition + std::int64_t(e.record.StartSector) * 2048) << path;
        }
        // Checks against the maker's own account of where it put things; the loop above only
        // compares an entry with its own record.
        EXPECT_EQ(w.entries.at("a").dataPosition, partition + m.dataAt.at("a"));
        EXPECT_EQ(w.entries.at("D\xE9").dataPosition, partition + m.tables.at("D\xE9").start);
        EXPECT_EQ(w.calls.front(), "table  @" + std::to_string(partition + 540672) + " +48 d0");
    }
}

// x is one level down and first in its table, D is second in the root, so depth and firstInTable
// are each seen with two different outcomes or places.
TEST(ImageWalk, EntryCarriesNamesFlagsAndDepth) {
    TempDir dir;
    makeImage(kTree).writeTo(dir / "img.iso");
    Walked w = walkImage(dir / "img.iso");
    const WalkEntry& x = w.entries.at("D\xE9/x");
    EXPECT_EQ(x.record.FileName, "x");
    EXPECT_EQ(x.hostName, "x");
    EXPECT_EQ(x.hostPath, "D\xC3\xA9/x");
    EXPECT_EQ(x.depth, 1u);
    EXPECT_TRUE(x.usable);
    EXPECT_TRUE(x.firstInTable);
    EXPECT_FALSE(x.isDirectory);
    const WalkEntry& d = w.entries.at("D\xE9");
    EXPECT_EQ(d.hostName, "D\xC3\xA9");
    EXPECT_TRUE(d.isDirectory);
    EXPECT_TRUE(d.hasTable);
    EXPECT_FALSE(d.firstInTable);
    EXPECT_FALSE(w.entries.at("D\xE9/e").hasTable) << "an empty directory has no table to walk";
}

// Refusing D drops its table and everything below, but "leave" still follows "dir", so a visitor
// can pair the two calls whatever it answered.
TEST(ImageWalk, VisitorCanKeepTheWalkOutOfADirectory) {
    TempDir dir;
    makeImage(kTree).writeTo(dir / "img.iso");
    EXPECT_EQ(walkImage(dir / "img.iso", "D\xC3\xA9").calls,
              (std::vector<std::string>{"table  @540672 +48 d0", "entry a", "file a = alpha", "entry D\xC3\xA9",
                                        "dir D\xC3\xA9", "leave D\xC3\xA9", "entry z", "file z = ", "end "}));
}

// A directory with such a name is not entered either, so "inner" never appears. The root's 52
// bytes are 16 for "..", 20 for "a/b" (14 + 3 = 17, rounded up) and 16 for "ok".
TEST(ImageWalk, UnusableNamesGetOnlyOnEntry) {
    TempDir dir;
    makeImage({fileNode("..", "x"), dirNode("a/b", {fileNode("inner", "i")}), fileNode("ok", "k")}).writeTo(dir / "img.iso");
    EXPECT_EQ(walkImage(dir / "img.iso").calls,
              (std::vector<std::string>{"table  @540672 +52 d0", "entry .. (unusable)", "entry a/b (unusable)", "entry ok",
                                        "file ok = k", "end "}));
}

TEST(ImageWalk, EmptyRootIsOneTableWithoutEntries) {
    TempDir dir;
    makeImage({}).writeTo(dir / "img.iso");
    EXPECT_EQ(walkImage(dir / "img.iso").calls, (std::vector<std::string>{"table  @540672 +0 d0", "end "}));
}

class DataReader : public ImageVisitor {
public:
    explicit DataReader(ImageWalk& walk) : walk_(walk) {}
    // Must be set before the walk runs: calling an empty std::function throws.
    std::function<void(ImageWalk&, const WalkEntry&)> onEachFile;
    void onFile(const WalkEntry& e) override { onEachFile(walk_, e); }

private:
    ImageWalk& walk_;
};

// Opens the image anew and calls f from inside the walk, so f may read data through the walk it is
// handed.
void forEachFile(const std::string& path, const std::function<void(ImageWalk&, const WalkEntry&)>& f) {
    WalkedImage image(path, fileStreamOpener());
    DataReader reader(image.walk());
    reader.onEachFile = f;
    image.walk().run(reader);
}

// The buffer's size sets the block size: 5000 bytes through 2048 come as 2048, 2048 and a last
// block of 904.
TEST(ImageWalkData, BlocksCoverTheFileInOrder) {
    TempDir dir;
    std::string data;
    // 2048 is no multiple of 26, so each block starts on another letter and blocks in the wrong
    // order would show.
    for (int i = 0; i < 5000; ++i) data += char('a' + i % 26);
    makeImage({fileNode("f", data), fileNode("g", "")}).writeTo(dir / "img.iso");
    forEachFile(dir / "img.iso", [&](ImageWalk& walk, const WalkEntry& e) {
        std::vector<unsigned char> buffer(2048);
        std::vector<std::size_t> sizes;
        std::string got;
        walk.forEachDataBlock(e, buffer, [&](const unsigned char* bytes, std::size_t n) {
            sizes.push_back(n);
            got.append(reinterpret_cast<const char*>(bytes), n);
        });
        if (e.hostPath == "f") {
            EXPECT_EQ(sizes, (std::vector<std::size_t>{2048, 2048, 904}));
            EXPECT_EQ(got, data);
        } else {
            EXPECT_TRUE(sizes.empty()) << "an empty file has no blocks";
        }
        std::string middle(10, '\0');
        if (e.hostPath == "f") {
            // Bytes 2045 to 2054 lie across the sector boundary at 2048.
            walk.readFileData(e, 2045, middle.data(), middle.size());
            EXPECT_EQ(middle, data.substr(2045, 10));
        }
    });
}

TEST(ImageWalkData, ReadingOutsideTheFileOrPastTheImageIsAnErrorNamingTheFile) {
    TempDir dir;
    MadeImage m = makeImage({dirNode("d", {fileNode("f", "12345")})});
    m.writeTo(dir / "img.iso");
    forEachFile(dir / "img.iso", [&](ImageWalk& walk, const WalkEntry& e) {
        char buffer[8];
        // Bytes 2 to 5 are asked of a file that ends after byte 4. The buffer has room for them,
        // so the file's length alone must cause the error.
        expectImageError([&] { walk.readFileData(e, 2, buffer, 4); }, "\"d/f\"");
    });
    // The image ends inside the data: the walk's check catches it before any visitor reads.
    m.bytes.resize(std::size_t(m.dataAt.at("d/f") + 2));
    // Only 2 of the file's 5 bytes are left, while its record still says 5.
    m.writeTo(dir / "cut.iso");
    expectImageError(
        [&] {
            forEachFile(dir / "cut.iso", [](ImageWalk&, const WalkEntry&) { ADD_FAILURE() << "onFile for data past the end"; });
        },
        "the data of file \"d/f\"");
}

// Opening and demanding a volume are separate steps: openImage accepts the file and leaves volume
// empty, and requireVolume turns that into the error, which names the path.
TEST(OpenImage, FileWithoutTheMagicOpensWithoutAVolume) {
    TempDir dir;
    writeFile(dir / "plain.bin", std::string(0x20000, 'x'));
    OpenedImage image = openImage(dir / "plain.bin", fileStreamOpener());
    EXPECT_FALSE(image.volume);
    EXPECT_EQ(image.container().kind, ContainerKind::Plain);
    EXPECT_EQ(image.container().storedSize, 0x20000);
    EXPECT_EQ(imageErrorText([&] { requireVolume(image); }),
              "Not an Xbox image (no \"MICROSOFT*XBOX*MEDIA\" volume descriptor): " + (dir / "plain.bin"));
}

} // namespace
} // namespace diskorra
