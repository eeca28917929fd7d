// Replacing streams on POSIX: commit in steps (the old file kept aside until
// dropped, or put back), and only regular files (or links to them) replaced.
#include "host/file_stream.hpp"
#include "image/image_error.hpp"
#include "support/image_errors.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace diskorra::test {
namespace {

namespace stdfs = std::filesystem;

// Lists the direct entries of dir under whatever names they have, so a temporary or set-aside file
// shows up too. The set makes comparisons independent of the order in which the directory is read.
std::set<std::string> namesIn(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : stdfs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

TEST(PosixReplacing, PublishKeepsTheOldFileUntilDroppedOrPutBack) {
    const struct Case {
        const char* what;
        bool oldFile;
        bool putBack; // restore after publish; otherwise dropOld
    } cases[] = {
        {"old file, put back", true, true},
        {"old file, dropped", true, false},
        {"no old file, put back", false, true},
        {"no old file, dropped", false, false},
    };
    // Each case follows one order: write, publish, then either restore or dropOld, and the stream
    // is destroyed before the final checks. A fresh directory per case keeps leftovers of one from
    // being counted in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir / "part.2.iso";
        if (c.oldFile) writeFile(path, "old");
        {
            std::unique_ptr<Stream> s = openFileStream(path, OpenMode::Replace);
            ASSERT_EQ(s->write("new", 3), 3u);
            s->publish();
            EXPECT_EQ(readFile(path), "new");
            // With an old file there are two entries, the new data under path and the old file
            // under another name. Without one, only the published file is there.
            EXPECT_EQ(namesIn(dir.path()).size(), c.oldFile ? 2u : 1u) << "the old file kept aside";
            if (c.putBack) s->restore();
            else s->dropOld();
        }
        if (c.putBack && c.oldFile) {
            EXPECT_EQ(readFile(path), "old");
        }
        if (!c.putBack) {
            EXPECT_EQ(readFile(path), "new");
        }
        // Putting back where there was no old file must remove the published one: oldFile false
        // and putBack true give false, so the directory has to be empty. In the other three cases
        // only the target's name may remain, with nothing left aside.
        const bool exists = c.oldFile || !c.putBack;
        EXPECT_EQ(namesIn(dir.path()), exists ? std::set<std::string>{"part.2.iso"} : std::set<std::string>{});
    }
}

TEST(PosixReplacing, OnlyARegularFileIsReplaced) {
    TempDir dir;
    // Nothing ever opens the other end of this FIFO, so an open for writing that waited for a
    // reader would hang the test instead of failing.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
    stdfs::create_symlink(dir / "fifo", dir / "link-to-fifo");
    writeFile(dir / "file", "old");
    stdfs::create_symlink(dir / "file", dir / "link-to-file");
    for (const char* name : {"fifo", "link-to-fifo"}) {
        SCOPED_TRACE(name);
        const std::string failure = "Cannot create file " + (dir / name);
        if (const auto e = expectImageError([&] { openFileStream(dir / name, OpenMode::Replace); }, failure)) {
            EXPECT_EQ(std::string(e->what()), failure);
            EXPECT_EQ(e->reason(), "it is a FIFO, not a file");
        }
    }
    // A link to a regular file is replaced itself, as before; what it pointed to stays.
    std::unique_ptr<Stream> s = openFileStream(dir / "link-to-file", OpenMode::Replace);
    ASSERT_EQ(s->write("new", 3), 3u);
    // The stream is still open during the checks below, so commit itself, not the destructor, must
    // have put the new file in place.
    s->commit();
    EXPECT_EQ(readFile(dir / "file"), "old");
    EXPECT_EQ(readFile(dir / "link-to-file"), "new");
    EXPECT_FALSE(stdfs::is_symlink(dir / "link-to-file"));
}

} // namespace
} // namespace diskorra::test
