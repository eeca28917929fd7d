// The data map of a sparse file: walked by its extents, in order or not, it
// gives back the file's layout, and the file system is asked about each stretch
// once however many ranges are copied; a file without holes is never asked.
#include "host/data_map.hpp"
#include "host/file_stream.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace diskorra {
namespace {

using posix::DataMap;
using test::TempDir;

constexpr std::int64_t kBlock = 64 * 1024; // holes the size of whole pages on any of the usual file systems

struct Piece {
    std::int64_t begin, end; // data, in blocks
};

struct Layout {
    const char* what;
    std::int64_t blocks; // the file's size
    std::vector<Piece> data;
};

// Writes a file with data in the pieces and holes elsewhere; returns its descriptor.
int writeLayout(const std::string& path, const Layout& layout) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    const std::string bytes(std::size_t(kBlock), 'd');
    for (const Piece& p : layout.data)
        for (std::int64_t b = p.begin; b < p.end; ++b) EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), b * kBlock), kBlock);
    EXPECT_EQ(::ftruncate(fd, layout.blocks * kBlock), 0);
    return fd;
}

bool keepsHoles(const std::string& dir) {
    const Layout probe{"probe", 64, {{0, 1}}};
    const int fd = writeLayout(dir + "/probe", probe);
    struct stat st {};
    const bool holes = ::fstat(fd, &st) == 0 && std::int64_t(st.st_blocks) * 512 < 8 * kBlock;
    ::close(fd);
    return holes;
}

// Whether each block of the layout holds data.
std::vector<bool> expected(const Layout& layout) {
    std::vector<bool> data(std::size_t(layout.blocks), false);
    for (const Piece& p : layout.data) std::fill(data.begin() + p.begin, data.begin() + p.end, true);
    return data;
}

// The same, as the map answers at the start of each block, asked in order.
std::vector<bool> answered(DataMap& map, int fd, const std::vector<std::int64_t>& order) {
    struct stat st {};
    EXPECT_EQ(::fstat(fd, &st), 0);
    std::vector<bool> data(std::size_t(st.st_size / kBlock), false);
    for (std::int64_t b : order) {
        const DataMap::Extent e = map.at(fd, st, b * kBlock);
        EXPECT_GT(e.end, b * kBlock) << "block " << b;
        EXPECT_EQ(e.end % kBlock, 0) << "block " << b;
        data[std::size_t(b)] = e.data;
    }
    return data;
}

TEST(PosixDataMap, GivesTheLayoutInAnyOrderAskingOnce) {
    TempDir dir;
    if (!keepsHoles(dir.path())) GTEST_SKIP() << "the file system under " << dir.path() << " keeps no holes";
    const Layout layouts[] = {
        {"a hole in the middle", 40, {{0, 10}, {30, 40}}},
        {"a hole at the start and at the end", 40, {{5, 20}}},
        {"all hole", 16, {}},
        {"many small holes", 64, {{0, 1}, {2, 3}, {4, 5}, {8, 9}, {10, 20}, {21, 22}, {40, 63}}},
    };
    for (const Layout& layout : layouts) {
        for (const std::size_t maxRuns : {std::size_t(2), DataMap::kDefaultMaxRuns}) {
            SCOPED_TRACE(std::string(layout.what) + ", " + std::to_string(maxRuns) + " runs kept");
            const int fd = writeLayout(dir / "file", layout);
            std::vector<std::int64_t> forward(std::size_t(layout.blocks));
            for (std::size_t b = 0; b < forward.size(); ++b) forward[b] = std::int64_t(b);
            std::vector<std::int64_t> backward(forward.rbegin(), forward.rend());

            DataMap inOrder(maxRuns);
            EXPECT_EQ(answered(inOrder, fd, forward), expected(layout));
            const std::int64_t runs = std::int64_t(layout.data.size());
            // Two questions per run and one for the hole at the end, per window.
            const std::int64_t windows = maxRuns >= layout.data.size() ? 1 : (runs + std::int64_t(maxRuns) - 1) / std::int64_t(maxRuns) + 1;
            EXPECT_LE(inOrder.queries(), 2 * runs + windows);
            // Answered again from what is kept.
            const std::int64_t asked = inOrder.queries();
            EXPECT_EQ(answered(inOrder, fd, forward), expected(layout));
            if (maxRuns >= layout.data.size()) {
                EXPECT_EQ(inOrder.queries(), asked);
            }

            DataMap reversed(maxRuns);
            EXPECT_EQ(answered(reversed, fd, backward), expected(layout));
            if (maxRuns >= layout.data.size()) {
                EXPECT_LE(reversed.queries(), 2 * runs + 1);
            }
            ::close(fd);
        }
    }
}

TEST(PosixDataMap, AFileWithoutHolesIsNeverAskedAndAChangedOneIsAskedAgain) {
    TempDir dir;
    if (!keepsHoles(dir.path())) GTEST_SKIP() << "the file system under " << dir.path() << " keeps no holes";
    const Layout dense{"dense", 8, {{0, 8}}};
    const int fd = writeLayout(dir / "dense", dense);
    DataMap map;
    EXPECT_EQ(answered(map, fd, {7, 0, 1, 2, 3, 4, 5, 6}), expected(dense));
    EXPECT_EQ(map.queries(), 0);
    ::close(fd);

    const Layout before{"before", 8, {{0, 2}}};
    const int changing = writeLayout(dir / "changing", before);
    DataMap kept;
    EXPECT_EQ(answered(kept, changing, {0, 1, 2, 3, 4, 5, 6, 7}), expected(before));
    const Layout after{"after", 8, {{0, 2}, {6, 8}}};
    ::close(writeLayout(dir / "changing", after)); // the same file, written again (its size stays)
    EXPECT_EQ(answered(kept, changing, {0, 1, 2, 3, 4, 5, 6, 7}), expected(after));
    ::close(changing);
}

} // namespace
} // namespace diskorra
