// Trees an image cannot hold are refused before the image file is created,
// with a message naming what is wrong.
#include "host/file_stream.hpp"
#include "builder/create_iso.hpp"
#include "build_support.hpp"
#include "host/fs.hpp"
#include "image/image_error.hpp"
#include "support/image_errors.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace diskorra::test {
namespace {

namespace stdfs = std::filesystem;

void makeSparse(const std::string& path, std::uintmax_t size) {
    writeFile(path, "");
    stdfs::resize_file(path, size);
}

#ifndef _WIN32
void makeSocket(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    path.copy(addr.sun_path, path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
}
#endif

// Names of 255, 3, 2 and 1 bytes give entries of 272, 20, 16 and 16 bytes; in
// this mix the last entry starts exactly 262140 bytes (65535 links) in.
void makeTableReachingTheLastLink(const std::string& dir) {
    for (int i = 0; i < 963; ++i) {
        std::string n = std::to_string(1000 + i);
        writeFile(dir + "/p" + n + std::string(250, 'x'), "");
    }
    for (int i = 0; i < 7; ++i) writeFile(dir + "/q0" + std::to_string(i), "");
    for (int i = 0; i < 4; ++i) writeFile(dir + "/r" + std::to_string(i), "");
    writeFile(dir + "/s", "");
}

struct RefusalCase {
    const char* what;
    std::function<void(const std::string& root)> make;
    std::vector<std::string> mentions; // relative to root; "" is the root itself
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, RefusedBeforeTheImageIsCreated) {
    TempDir dir;
    const std::string root = dir / "root";
    makeDirs(root);
    GetParam().make(root);
    const std::string image = dir / "out.iso";
    NullReportSink sink;
    const auto e = expectImageError([&] { createISO(image, root, sink); }, "");
    const std::string text = e ? e->what() : "";
    for (const std::string& m : GetParam().mentions) {
        const std::string path = m.empty() ? root : native(root + "/" + m);
        EXPECT_NE(text.find(path), std::string::npos) << text << "\nshould name " << path;
    }
    EXPECT_FALSE(stdfs::exists(image));
}

std::string caseName(const ::testing::TestParamInfo<RefusalCase>& info) {
    std::string name;
    for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(
    Build, Refusals,
    ::testing::Values(
        RefusalCase{"a name without a Windows-1252 form",
                    [](const std::string& r) { writeFile(r + "/\xE6\x97\xA5\xE6\x9C\xAC.txt", "x"); },
                    {"\xE6\x97\xA5\xE6\x9C\xAC.txt"}},
        RefusalCase{"a file of 4 GiB", [](const std::string& r) { makeSparse(r + "/big", 1ull << 32); }, {"big"}},
        RefusalCase{"an entry beyond a link's reach",
                    [](const std::string& r) {
                        makeDirs(r + "/full");
                        makeTableReachingTheLastLink(r + "/full");
                        writeFile(r + "/full/t", "");
                    },
                    {"full"}},
        RefusalCase{"nesting deeper than an extraction accepts",
                    [](const std::string& r) {
                        std::string deep = r;
                        for (int i = 0; i < 129; ++i) deep += "/d";
                        makeDirs(deep);
                    },
                    {"d/d/d"}},
        RefusalCase{"no content root", [](const std::string& r) { stdfs::remove(r); }, {""}}),
    caseName);

#ifndef _WIN32
// FIFOs, sockets, symbolic links, names Windows cannot hold, and names a
// case-insensitive file system takes for one.
INSTANTIATE_TEST_SUITE_P(
    Posix, Refusals,
    ::testing::Values(
        RefusalCase{"names equal but for case",
                    [](const std::string& r) {
                        writeFile(r + "/Readme", "1");
                        writeFile(r + "/README", "2");
                    },
                    {"Readme", "README"}},
        RefusalCase{"accented names equal but for case",
                    [](const std::string& r) {
                        makeDirs(r + "/d/\xC3\xA9");
                        writeFile(r + "/d/\xC3\x89", "");
                    },
                    {"d/\xC3\xA9", "d/\xC3\x89"}},
        RefusalCase{"a backslash in a name", [](const std::string& r) { writeFile(r + "/a\\b", ""); }, {"a\\b"}},
        RefusalCase{"a colon in a directory name",
                    [](const std::string& r) { makeDirs(r + "/x/c:d"); },
                    {"x/c:d"}},
        RefusalCase{"a FIFO",
                    [](const std::string& r) {
                        makeDirs(r + "/sub");
                        ASSERT_EQ(::mkfifo((r + "/sub/pipe").c_str(), 0600), 0);
                    },
                    {"sub/pipe"}},
        RefusalCase{"a socket", [](const std::string& r) { makeSocket(r + "/sock"); }, {"sock"}},
        RefusalCase{"a dangling link",
                    [](const std::string& r) { stdfs::create_symlink(r + "/nowhere", r + "/dangling"); },
                    {"dangling"}},
        RefusalCase{"a link to an ancestor",
                    [](const std::string& r) {
                        makeDirs(r + "/a/b");
                        stdfs::create_symlink(r, r + "/a/b/up");
                    },
                    {"a/b/up"}},
        RefusalCase{"a link to itself", [](const std::string& r) { stdfs::create_symlink(".", r + "/self"); }, {"self"}}),
    caseName);

// A directory the scan cannot list would otherwise vanish from the image unnoticed.
TEST(PosixRefusals, UnlistableDirectoryIsRefused) {
    if (::geteuid() == 0) GTEST_SKIP() << "running as root, which lists directories whatever their permissions";
    TempDir dir;
    makeDirs(dir / "root/locked");
    writeFile(dir / "root/locked/f", "f");
    stdfs::permissions(dir / "root/locked", stdfs::perms::none);
    NullReportSink sink;
    const std::string listing = "Cannot list directory " + (dir / "root/locked");
    if (const auto e = expectImageError([&] { createISO(dir / "out.iso", dir / "root", sink); }, listing)) {
        EXPECT_EQ(std::string(e->what()), listing);
        EXPECT_EQ(e->reason(), std::strerror(EACCES));
    }
    EXPECT_FALSE(stdfs::exists(dir / "out.iso"));
}
#endif

TEST(RefusalLimits, EntryAtTheLastReachableLinkIsAccepted) {
    TempDir dir;
    const std::string root = dir / "root";
    makeDirs(root);
    makeTableReachingTheLastLink(root);
    NullReportSink sink;
    createISO(dir / "out.iso", root, sink);

    const RootPlace place = readRoot(dir / "out.iso");
    const auto entries = readTable(dir / "out.iso", std::int64_t(place.sector) * 2048, place.size);
    ASSERT_EQ(entries.size(), 975u);
    EXPECT_EQ(entries.back().name, "s");
    EXPECT_EQ(entries.back().offset - entries.front().offset, 262140);
    EXPECT_EQ(entries[entries.size() - 2].right, 0xFFFF);
    EXPECT_EQ(entries.back().right, 0);
}

TEST(RefusalLimits, FileJustBelowFourGiBReachesTheImageCreation) {
    TempDir dir;
    makeDirs(dir / "root");
    makeSparse(dir / "root/big", (1ull << 32) - 1);
    NullReportSink sink;
    // The scan accepts it; the copy then fails on the image held by this test.
    auto blocker = newFileStream(dir / "out.iso");
    EXPECT_EQ(imageErrorText([&] { createISO(dir / "out.iso", dir / "root", sink); }),
              "Cannot create file " + (dir / "out.iso"))
        << "created an image held by another opener";
}

TEST(RefusalLimits, MalformedSourceDateEpochIsRefused) {
    TempDir dir;
    ScopedEnv epoch("SOURCE_DATE_EPOCH", "12abc");
    NullReportSink sink;
    expectImageError([&] { createISO(dir / "out.iso", dir.path(), sink); }, "SOURCE_DATE_EPOCH");
    EXPECT_FALSE(stdfs::exists(dir / "out.iso"));
}

// The target image inside the content root: built when it does not exist at
// scan time; refused, with the old image left alone, when it does.
TEST(ImageInsideContentRoot, BuiltWhenAbsentRefusedWhenPresent) {
    TempDir dir;
    writeFile(dir / "data.bin", "payload");
    const std::string image = dir / "out.iso";
    NullReportSink sink;
    createISO(image, dir.path(), sink);

    const RootPlace place = readRoot(image);
    const auto entries = readTable(image, std::int64_t(place.sector) * 2048, place.size);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "data.bin");

    const std::string first = readFile(image);
    for (const std::string& asGiven : {image, dir.path() + "/./out.iso"}) {
        EXPECT_EQ(imageErrorText([&] { createISO(asGiven, dir.path(), sink); }),
                  "Cannot open file " + image)
            << "built an image containing itself";
        EXPECT_EQ(readFile(image), first);
    }
}

} // namespace
} // namespace diskorra::test
