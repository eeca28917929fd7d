// Windows file streams: a reader shares reading only, so a second reader of
// one image gets it; a writer shares nothing, and a file another program
// holds without sharing is closed to every stream of ours.
#include "host/file_stream.hpp"
#include "host/text_windows.hpp"
#include "image/image_error.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace diskorra {
namespace {

using test::TempDir;

std::string inUseFailure(const std::string& path, OpenMode mode) {
    try {
        openFileStream(path, mode);
    } catch (const ImageError& e) {
        return std::string(e.what()) + ": " + e.reason();
    }
    return "opened";
}

TEST(WindowsFileStream, ReadersShareAndAWriterIsAlone) {
    TempDir dir;
    const std::string path = dir / "game.iso";
    test::writeFile(path, "image");
    const struct {
        OpenMode held;
        const char* secondRead;  // our own second reader
        const char* secondWrite; // our own writer
        bool plainReaderGetsIn;  // another program reading, sharing everything
    } cases[] = {
        {OpenMode::Read, "opened", "Cannot open file %: it is in use", true},
        {OpenMode::Write, "Cannot open file %: it is in use", "Cannot open file %: it is in use", false},
    };
    auto expand = [&](std::string text) {
        if (auto at = text.find('%'); at != std::string::npos) text.replace(at, 1, path);
        return text;
    };
    for (const auto& c : cases) {
        auto held = openFileStream(path, c.held);
        EXPECT_EQ(inUseFailure(path, OpenMode::Read), expand(c.secondRead)) << int(c.held);
        EXPECT_EQ(inUseFailure(path, OpenMode::Write), expand(c.secondWrite)) << int(c.held);
        win::Handle other(::CreateFileW(win::apiPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
        EXPECT_EQ(other.valid(), c.plainReaderGetsIn) << int(c.held);
        if (!c.plainReaderGetsIn) EXPECT_EQ(::GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    }
    auto again = openFileStream(path, OpenMode::Write);
    EXPECT_EQ(again->size(), 5) << "released once the holder is gone";
}

// Another program that opens the image without sharing (as Windows programs
// do by default) keeps every stream of ours out, readers included.
TEST(WindowsFileStream, AFileHeldWithoutSharingIsClosedToEveryStream) {
    TempDir dir;
    const std::string path = dir / "game.iso";
    test::writeFile(path, "image");
    win::Handle other(::CreateFileW(win::apiPath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(other.valid());
    for (OpenMode mode : {OpenMode::Read, OpenMode::Write})
        EXPECT_EQ(inUseFailure(path, mode), "Cannot open file " + path + ": it is in use") << int(mode);
}

} // namespace
} // namespace diskorra
