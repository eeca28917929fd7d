// Extraction, and get, keep a file's runs of zeros as holes: whether the image
// stores them as holes (a sparse plain image, copied inside the kernel) or as
// compressed sectors (CCI, CSO, decoded and written), the written file has
// the same bytes and allocates about as many blocks as its data needs.
#include "extract/extract_iso.hpp"
#include "support/container_writer.hpp"
#include "support/image_maker.hpp"
#include "support/recording_sink.hpp"
#include "support/temp_dir.hpp"
#include "tree_verbs.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace diskorra {
namespace {

using namespace test;

constexpr std::int64_t kMiB = 1 << 20;

std::int64_t allocatedBytes(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path);
    return std::int64_t(st.st_blocks) * 512;
}

// Whether the file system under dir keeps a hole that a seek past the end leaves.
bool keepsHoles(const std::string& dir) {
    const std::string probe = dir + "/hole-probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    const bool written = ::pwrite(fd, "x", 1, 4 * kMiB) == 1;
    ::close(fd);
    const bool holes = written && allocatedBytes(probe) < kMiB;
    ::unlink(probe.c_str());
    return holes;
}

// Writes bytes to path leaving every all-zero 4 KiB block a hole, as a sparse
// image on the disk is.
void writeSparse(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    constexpr std::size_t kBlock = 4096;
    for (std::size_t at = 0; at < bytes.size(); at += kBlock) {
        const std::size_t n = std::min(kBlock, bytes.size() - at);
        if (bytes.find_first_not_of('\0', at) >= at + n) continue;
        ASSERT_EQ(::pwrite(fd, bytes.data() + at, n, off_t(at)), ssize_t(n));
    }
    ASSERT_EQ(::ftruncate(fd, off_t(bytes.size())), 0);
    ::close(fd);
}

// Data at the start, in the middle and in a last partial block, zeros between;
// the zeros make up most of the file.
std::string mostlyZeros(bool endsInZeros) {
    std::string data(6 * kMiB + 100, '\0');
    data.replace(0, 5000, patternBytes(5000, 1));
    data.replace(3 * kMiB + 123, 70000, patternBytes(70000, 2));
    if (!endsInZeros) data.replace(data.size() - 10, 10, "0123456789");
    return data;
}

struct SparseCase {
    const char* name;
    std::function<std::string(const std::string& dir, const MadeImage& image)> store; // returns the path to open
};

const SparseCase kStores[] = {
    {"sparse plain image", [](const std::string& dir, const MadeImage& image) {
         writeSparse(dir + "/game.iso", image.bytes);
         return dir + "/game.iso";
     }},
    {"cci", [](const std::string& dir, const MadeImage& image) {
         writeFile(dir + "/game.cci", makeCci(image.bytes));
         return dir + "/game.cci";
     }},
    {"cso", [](const std::string& dir, const MadeImage& image) {
         writeFile(dir + "/game.cso", makeCso(image.bytes));
         return dir + "/game.cso";
     }},
};

TEST(PosixExtractSparse, RunsOfZerosBecomeHoles) {
    TempDir temp;
    if (!keepsHoles(temp.path())) GTEST_SKIP() << "the file system under " << temp.path() << " keeps no holes";

    for (const bool endsInZeros : {true, false}) {
        const std::vector<Node> tree{fileNode("mostly-zeros.bin", mostlyZeros(endsInZeros)),
                                     fileNode("all-zeros.bin", std::string(2 * kMiB, '\0')),
                                     fileNode("dense.bin", patternBytes(300000, 3))};
        const MadeImage image = makeImage(tree);
        for (const SparseCase& c : kStores) {
            for (TreeVerb verb : kTreeVerbs) {
                SCOPED_TRACE(std::string(c.name) + (endsInZeros ? ", file ends in zeros" : ", file ends in data") +
                             ", " + verbName(verb));
                const std::string dir =
                    temp / (std::string(c.name) + (endsInZeros ? "-zero-end-" : "-data-end-") + verbName(verb));
                makeDirs(dir + "/out");
                RecordingSink sink;
                writeTreeBy(verb, c.store(dir, image), tree, dir + "/out", sink);

                EXPECT_TRUE(readTree(dir + "/out") == normalised(tree));
                // 75 KiB of data in 6 MiB: a few blocks around each run of data.
                EXPECT_LE(allocatedBytes(dir + "/out/mostly-zeros.bin"), 256 * 1024);
                EXPECT_LE(allocatedBytes(dir + "/out/all-zeros.bin"), 64 * 1024);
                // Data is never left out: the dense file takes at least its own size.
                EXPECT_GE(allocatedBytes(dir + "/out/dense.bin"), 300000);
            }
        }
    }
}

} // namespace
} // namespace diskorra
