// Windows file streams share nothing: while one holds an image, no opener at
// all gets it, not this program's streams and not a plain reader either.
#include "host/file_stream.hpp"
#include "host/text_windows.hpp"
#include "image/image_error.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace diskorra {
namespace {

using test::TempDir;

TEST(WindowsFileStream, AHeldImageIsClosedToEveryOtherOpener) {
    TempDir dir;
    const std::string path = dir / "game.iso";
    test::writeFile(path, "image");
    for (OpenMode mode : {OpenMode::Read, OpenMode::Write}) {
        auto held = openFileStream(path, mode);
        try {
            openFileStream(path, OpenMode::Read);
            ADD_FAILURE() << "opened twice";
        } catch (const ImageError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
            EXPECT_EQ(e.reason(), "it is in use");
        }
        win::Handle other(::CreateFileW(win::apiPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
        EXPECT_FALSE(other.valid()) << "a reader that shares everything still may not read a held image";
        EXPECT_EQ(::GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    }
    auto again = openFileStream(path, OpenMode::Read);
    EXPECT_EQ(again->size(), 5) << "released once the holder is gone";
}

} // namespace
} // namespace diskorra
