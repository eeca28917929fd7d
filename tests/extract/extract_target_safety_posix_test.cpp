// Extraction into a target that already holds things, on POSIX: links inside
// it are replaced or refused, never followed, so nothing outside the target
// changes (nor its mode); read-only files of an earlier extraction are
// replaced by an unprivileged user; names equal but for case on a
// case-folding file system end the extraction naming both.
#include "extract/extract_iso.hpp"
#include "host/file_stream.hpp"
#include "host/fs.hpp"
#include "image/format.hpp"
#include "image/image_error.hpp"
#include "support/image_errors.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

namespace diskorra::test {
namespace {

namespace stdfs = std::filesystem;

mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

const std::uint8_t kReadOnlyFile = format::kAttrArchive | format::kAttrReadOnly;

struct LinkCase {
    const char* what;
    // Puts a link at target/a.txt that reaches outside/secret.
    std::function<void(const std::string& target, const std::string& outside)> plant;
};

const LinkCase kFileLinks[] = {
    {"a symbolic link to a file outside",
     [](const std::string& target, const std::string& outside) {
         stdfs::create_symlink(outside + "/secret", target + "/a.txt");
     }},
    {"a hard link to a file outside",
     [](const std::string& target, const std::string& outside) {
         stdfs::create_hard_link(outside + "/secret", target + "/a.txt");
     }},
};

TEST(PosixExtractTargetSafety, ALinkWhereTheImageHasAFileIsReplacedAndWhatItReachesIsUntouched) {
    for (const LinkCase& c : kFileLinks) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        makeDirs(dir / "outside");
        makeDirs(dir / "target");
        writeFile(dir / "outside/secret", "keep me");
        ::chmod((dir / "outside/secret").c_str(), 0644);
        c.plant(dir / "target", dir / "outside");
        makeImage({fileNode("a.txt", "from the image", kReadOnlyFile)}).writeTo(dir / "img.iso");

        NullReportSink sink;
        ASSERT_NO_THROW(extractISO(dir / "img.iso", dir / "target", sink));
        EXPECT_EQ(readFile(dir / "outside/secret"), "keep me");
        EXPECT_EQ(modeOf(dir / "outside/secret") & 07777, 0644u) << "its mode was changed";
        EXPECT_TRUE(S_ISREG(modeOf(dir / "target/a.txt")));
        EXPECT_EQ(readFile(dir / "target/a.txt"), "from the image");
        EXPECT_EQ(modeOf(dir / "target/a.txt") & 0222, 0u) << "the image's read-only bit";
    }
}

TEST(PosixExtractTargetSafety, ASymbolicLinkWhereTheImageHasADirectoryEndsTheExtractionNamingIt) {
    TempDir dir;
    makeDirs(dir / "outside");
    makeDirs(dir / "target");
    stdfs::create_directory_symlink(dir / "outside", dir / "target/sub");
    makeImage({dirNode("sub", {fileNode("planted", "x")})}).writeTo(dir / "img.iso");

    NullReportSink sink;
    const std::string failure = "Cannot create directory " + (dir / "target/sub");
    if (const auto e = expectImageError([&] { extractISO(dir / "img.iso", dir / "target", sink); }, failure)) {
        EXPECT_EQ(std::string(e->what()), failure);
        EXPECT_NE(e->reason().find("symbolic link"), std::string::npos) << e->reason();
    }
    EXPECT_TRUE(stdfs::is_empty(dir / "outside"));
    EXPECT_TRUE(stdfs::is_symlink(dir / "target/sub"));
}

// Names equal but for case land on one file where the file system ignores
// case; a case-folding tmpfs shows it where the kernel has one.
TEST(PosixExtractTargetSafety, NamesEqualButForCaseOnACaseInsensitiveFileSystemEndTheExtractionNamingBoth) {
    TempDir dir;
    makeDirs(dir / "target");
    if (::mount("diskorra-test", (dir / "target").c_str(), "tmpfs", 0, "casefold") != 0)
        GTEST_SKIP() << "cannot mount a case-folding tmpfs here (" << std::strerror(errno)
                     << "); needs root and a kernel with Unicode case folding";
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{dir / "target"};
    makeImage({fileNode("README.TXT", "upper"), fileNode("readme.txt", "lower")}).writeTo(dir / "img.iso");
    NullReportSink sink;
    expectImageError([&] { extractISO(dir / "img.iso", dir / "target", sink); }, "\"README.TXT\" and \"readme.txt\"");
    EXPECT_EQ(readFile(dir / "target/README.TXT"), "upper");
}

// Some case-folding file systems (FAT through FUSE) give each spelling of a
// name an inode of its own, so only the names show that two entries are one
// file: where the target folds case (probed, or told, as here on a file
// system that does not), names of one directory are compared without case.
TEST(PosixExtractTargetSafety, WhereTheTargetFoldsCaseNamesAreComparedWithoutCase) {
    const struct Case {
        const char* what;
        std::vector<Node> tree;
        std::vector<const char*> both; // the names the error gives
    } cases[] = {
        {"two files", {fileNode("README.TXT", "upper"), fileNode("readme.txt", "lower")}, {"\"README.TXT\"", "\"readme.txt\""}},
        {"two directories", {dirNode("Media", {fileNode("a", "a")}), dirNode("MEDIA", {fileNode("b", "b")})},
         {"\"MEDIA\"", "\"Media\""}},
        {"a directory and a file", {dirNode("data", {}), fileNode("DATA", "file")}, {"\"DATA\"", "\"data\""}},
        {"Latin-1 letters", {dirNode("d", {fileNode("caf\xC9", "upper"), fileNode("caf\xE9", "lower")})},
         {"\"caf\xC3\x89\"", "\"caf\xC3\xA9\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        makeImage(c.tree).writeTo(dir / "img.iso");
        makeDirs(dir / "folding");
        NullReportSink sink;
        ExtractOptions folding;
        folding.foldsCase = true;
        if (const auto e = expectImageError(
                [&] { extractISO(dir / "img.iso", dir / "folding", sink, fileStreamOpener(), folding); },
                "they are the same file here")) {
            for (const char* name : c.both)
                EXPECT_NE(std::string(e->what()).find(name), std::string::npos) << e->what();
        }
        // Probed here (a case-sensitive file system), both names are kept.
        makeDirs(dir / "probed");
        EXPECT_NO_THROW(extractISO(dir / "img.iso", dir / "probed", sink));
        EXPECT_EQ(readTree(dir / "probed"), normalised(c.tree));
    }
}

// Extracting a built image (every file read-only) a second time replaces its
// files, as an unprivileged user whose rights rest on the directory alone.
TEST(PosixExtractTargetSafety, ReExtractionByAnUnprivilegedUserReplacesReadOnlyFiles) {
    TempDir dir;
    makeImage({fileNode("a.txt", "version 1", kReadOnlyFile),
               dirNode("sub", {fileNode("b.txt", "bee 1", kReadOnlyFile)})})
        .writeTo(dir / "one.iso");
    makeImage({fileNode("a.txt", "version 2", kReadOnlyFile),
               dirNode("sub", {fileNode("b.txt", "bee 2", kReadOnlyFile)})})
        .writeTo(dir / "two.iso");
    makeDirs(dir / "target");
    // As root, the extractions run in a child that has become the user "nobody".
    const bool asRoot = ::geteuid() == 0;
    const uid_t nobody = 65534;
    if (asRoot) {
        for (const auto& entry : stdfs::recursive_directory_iterator(dir.path()))
            ASSERT_EQ(::chown(entry.path().c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chown(dir.path().c_str(), nobody, nobody), 0);
    }
    auto extractBoth = [&]() -> std::string {
        NullReportSink sink;
        try {
            extractISO(dir / "one.iso", dir / "target", sink);
            extractISO(dir / "two.iso", dir / "target", sink);
        } catch (const ImageError& e) {
            return std::string(e.what()) + ": " + e.reason();
        }
        return "";
    };
    if (!asRoot) {
        EXPECT_EQ(extractBoth(), "");
    } else {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            std::string failure = ::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0
                                      ? "cannot become nobody"
                                      : extractBoth();
            if (::write(pipeFds[1], failure.data(), failure.size()) < 0) _exit(2);
            _exit(failure.empty() ? 0 : 1);
        }
        ::close(pipeFds[1]);
        std::string failure;
        char buffer[256];
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) failure.append(buffer, std::size_t(n));
        ::close(pipeFds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_EQ(failure, "");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(readFile(dir / "target/a.txt"), "version 2");
    EXPECT_EQ(readFile(dir / "target/sub/b.txt"), "bee 2");
    EXPECT_EQ(modeOf(dir / "target/a.txt") & 0222, 0u);
}

} // namespace
} // namespace diskorra::test
