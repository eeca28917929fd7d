// A real file system that runs out of space: a 4 MiB tmpfs mounted for the
// test takes a build's image or an extraction's files. Both end with an
// ImageError naming the file that did not fit, close every stream and claim
// no success. Needs root and the right to mount; skipped, saying why, elsewhere.
#include "builder/convert_image.hpp"
#include "builder/create_iso.hpp"
#include "extract/extract_iso.hpp"
#include "faults/fault_points.hpp"
#include "host/file_stream.hpp"
#include "host/fs.hpp"
#include "image/image_error.hpp"
#include "support/failing_stream.hpp"
#include "support/image_errors.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <filesystem>
#include <cstring>

namespace diskorra::test {
namespace {

constexpr std::size_t kMoreThanFits = 6 * 1024 * 1024;

class SmallTmpfs {
public:
    // flags: MS_RDONLY for one that takes no writes at all.
    explicit SmallTmpfs(const std::string& path, unsigned long flags = 0) : path_(path) {
        makeDirs(path);
        if (::mount("diskorra-test", path.c_str(), "tmpfs", flags, "size=4m") == 0)
            mounted_ = true;
        else
            why_ = std::strerror(errno);
    }
    ~SmallTmpfs() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

private:
    std::string path_;
    bool mounted_ = false;
    std::string why_;
};

// An image of a.bin and sub/big.bin, whose files the tmpfs cannot take (a.bin fits).
void writeImageTooBigForIt(const std::string& path) {
    makeImage({fileNode("a.bin", "a"), dirNode("sub", {fileNode("big.bin", patternBytes(kMoreThanFits, 1))})}).writeTo(path);
}

#define MOUNT_OR_SKIP(small)                                                                          \
    if (!(small).mounted())                                                                           \
    GTEST_SKIP() << "cannot mount a 4 MiB tmpfs here (" << (small).why() << "); needs root and the " \
                 << "right to mount"

TEST(PosixFullDisk, BuildIntoAFullFileSystemEndsWithAnErrorNamingTheImage) {
    TempDir dir;
    SmallTmpfs small(dir / "small");
    MOUNT_OR_SKIP(small);
    makeDirs(dir / "root/sub");
    writeFile(dir / "root/a.bin", "a");
    writeFile(dir / "root/sub/big.bin", patternBytes(kMoreThanFits, 1));
    const std::string image = dir / "small/out.iso";

    auto budget = std::make_shared<FaultBudget>(); // unlimited: it only counts the open streams
    TextSink sink;
    // The host's reason comes apart from the text, as a conversion gives it.
    if (const auto e = expectImageError([&] { createISO(image, dir / "root", sink, failingOpener(budget)); }, image)) {
        EXPECT_EQ(e->reason(), "No space left on device") << e->what();
    }
    EXPECT_EQ(budget->openStreams, 0);
    EXPECT_FALSE(sink.claimsSuccess());
}

TEST(PosixFullDisk, ExtractionIntoAFullFileSystemEndsWithAnErrorNamingTheFile) {
    TempDir dir;
    SmallTmpfs small(dir / "small");
    MOUNT_OR_SKIP(small);
    const std::string image = dir / "image.iso";
    writeImageTooBigForIt(image);

    auto budget = std::make_shared<FaultBudget>();
    TextSink sink;
    const std::string big = dir / "small/sub/big.bin";
    ExtractOptions noSpaceCheck;
    noSpaceCheck.checkFreeSpace = false;
    if (const auto e = expectImageError(
            [&] { extractISO(image, dir / "small", sink, failingOpener(budget), noSpaceCheck); }, big)) {
        EXPECT_NE(std::string(e->what()).find("No space left on device"), std::string::npos) << e->what();
    }
    EXPECT_EQ(budget->openStreams, 0);
    EXPECT_FALSE(sink.claimsSuccess());
    // What fitted before stays; the file that did not fit is not left half-written.
    EXPECT_EQ(readFile(dir / "small/a.bin"), "a");
    EXPECT_FALSE(fs::fileExists(big));
}

TEST(FullDisk, ExtractionThatCannotFitStopsBeforeWritingAnything) {
    TempDir dir;
    SmallTmpfs small(dir / "small");
    MOUNT_OR_SKIP(small);
    const std::string image = dir / "image.iso";
    writeImageTooBigForIt(image);

    TextSink sink;
    if (const auto e = expectImageError([&] { extractISO(image, dir / "small", sink); }, ErrorKind::Refused,
                                        "Not enough free space")) {
        std::string digits = e->what();
        std::erase(digits, ',');
        EXPECT_EQ(std::string(e->what()).rfind("Not enough free space in " + (dir / "small") + ":", 0), 0u)
            << e->what();
        EXPECT_NE(digits.find(std::to_string(kMoreThanFits + 1) + " bytes"), std::string::npos) << "the files' total";
        EXPECT_NE(digits.find(std::to_string(*fs::freeSpace(dir / "small")) + " bytes"), std::string::npos)
            << "the free space";
    }
    EXPECT_FALSE(sink.claimsSuccess());
    EXPECT_TRUE(std::filesystem::is_empty(dir / "small")) << "nothing is written";
}

// A target that cannot take the files is refused before anything is written,
// for its own cause: a read-only file system reports no free space, but that
// is not why (with or without the space check).
TEST(PosixFullDisk, AnExtractionTheTargetCannotTakeIsRefusedForItsCause) {
    const struct Case {
        unsigned long flags;
        bool checkFreeSpace;
        const char* error; // "%" is the target
    } cases[] = {
        {MS_RDONLY, true, "Cannot extract into %: it is on a read-only file system"},
        {MS_RDONLY, false, "Cannot extract into %: it is on a read-only file system"},
        {0, true, "Not enough free space in %: the image's files take "},
    };
    for (const Case& c : cases) {
        TempDir dir;
        SmallTmpfs small(dir / "small", c.flags);
        MOUNT_OR_SKIP(small);
        const std::string image = dir / "image.iso";
        writeImageTooBigForIt(image);
        std::string expected = c.error;
        expected.replace(expected.find('%'), 1, dir / "small");
        TextSink sink;
        ExtractOptions options;
        options.checkFreeSpace = c.checkFreeSpace;
        const auto extract = [&] { extractISO(image, dir / "small", sink, fileStreamOpener(), options); };
        if (const auto e = expectImageError(extract, ErrorKind::Refused, expected)) {
            EXPECT_EQ(std::string(e->what()).substr(0, expected.size()), expected);
        }
        EXPECT_FALSE(sink.claimsSuccess());
        EXPECT_TRUE(std::filesystem::is_empty(dir / "small")) << "nothing is written";
    }
}

TEST(PosixFullDisk, ConversionOntoAReadOnlyFileSystemIsRefusedAsSuch) {
    TempDir dir;
    SmallTmpfs readOnly(dir / "ro", MS_RDONLY);
    MOUNT_OR_SKIP(readOnly);
    makeImage({fileNode("a.bin", "a")}).writeTo(dir / "image.iso");
    TextSink sink;
    EXPECT_EQ(imageErrorText([&] { convertImage(dir / "image.iso", dir / "ro/out.iso", ImageOptions{}, sink); }),
              "Cannot write " + (dir / "ro/out.iso") + ": " + (dir / "ro") + " is on a read-only file system")
        << "converted onto a read-only file system";
    EXPECT_FALSE(sink.claimsSuccess());
}

TEST(PosixFullDisk, ConversionThatCannotFitStopsBeforeWritingAnythingOrNamesThePartThatDidNot) {
    TempDir dir;
    SmallTmpfs small(dir / "small");
    MOUNT_OR_SKIP(small);
    makeDirs(dir / "root");
    writeFile(dir / "root/big.bin", patternBytes(kMoreThanFits, 1));
    TextSink quiet;
    createISO(dir / "image.iso", dir / "root", quiet);
    for (ContainerKind kind : {ContainerKind::Plain, ContainerKind::Cci}) {
        ImageOptions options;
        options.format.kind = kind;
        const std::string out = dir / "small/out.img";
        TextSink sink;
        const std::string refusal = "Not enough free space in " + (dir / "small") + ": the converted image takes ";
        if (const auto e = expectImageError([&] { convertImage(dir / "image.iso", out, options, sink); }, ErrorKind::Refused,
                                            refusal)) {
            EXPECT_EQ(std::string(e->what()).rfind(refusal, 0), 0u) << e->what();
        }
        EXPECT_TRUE(std::filesystem::is_empty(dir / "small")) << "nothing is written";

        if (kind != ContainerKind::Plain) continue; // a compressed output may fit
        // Without the check, the full disk is met and named, with the system's reason once.
        options.checkFreeSpace = false;
        if (const auto e = expectImageError([&] { convertImage(dir / "image.iso", out, options, sink); }, out)) {
            EXPECT_EQ(std::string(e->what()), "Cannot write to file " + out) << e->what();
            EXPECT_EQ(e->reason(), "No space left on device");
        }
        EXPECT_FALSE(sink.claimsSuccess());
        EXPECT_TRUE(std::filesystem::is_empty(dir / "small")) << "no part is left";
    }
}

} // namespace
} // namespace diskorra::test
