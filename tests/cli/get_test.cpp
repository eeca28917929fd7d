// get: named files and directories copied out of every kind of image, matched
// without case; one file to standard output; names that match nothing.
#include "cli_run.hpp"
#include "support/image_kinds.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace diskorra::test {
namespace {

std::vector<Node> getTree() {
    return {
        fileNode("default.xbe", std::string(5000, 'x')),
        dirNode("Media", {fileNode("Readme.txt", "hello"), dirNode("empty", {}),
                          dirNode("Sub", {fileNode("deep.bin", std::string(40'000, 'd'))})}),
        fileNode("ro.txt", "locked", 0x01),
    };
}

TEST(CliGet, CopiesNamedFilesAndDirectoriesOutOfEveryKindOfImage) {
    MadeImage made = makeImage(getTree());
    for (const ImageKind& kind : imageKinds()) {
        TempDir temp;
        const std::string image = kind.write(made, temp.path());
        // Both names differ in case from the image's, and one has a leading slash. Each lands in
        // the target under its last part as the image spells it: MEDIA/sub gives Sub, not
        // Media/Sub. Neither out nor out/new exists before, so get must create both.
        CliResult r = runCliWith({"get", image, "MEDIA/sub", "/default.XBE", "-C", temp / "out/new"});
        ASSERT_EQ(r.code, 0) << kind.name << ": " << r.err;
        EXPECT_EQ(r.out, "") << kind.name;
        // The whole target is compared, so a file copied without being asked for, such as ro.txt,
        // fails the test too.
        EXPECT_EQ(readTree(temp / "out/new"),
                  normalised({dirNode("Sub", {fileNode("deep.bin", std::string(40'000, 'd'))}),
                              fileNode("default.xbe", std::string(5000, 'x'))}))
            << kind.name;
    }
}

TEST(CliGet, ADirectoryKeepsEverythingBelowIt) {
    TempDir temp;
    makeImage(getTree()).writeTo(temp / "g.iso");
    // Here the target exists already. The copy must hold Media with its empty directory, which no
    // file would bring along.
    std::filesystem::create_directory(temp / "cwd");
    CliResult r = runCliWith({"get", temp / "g.iso", "media", "-C", temp / "cwd"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(readTree(temp / "cwd"), normalised({getTree()[1]}));
}

TEST(CliGet, KeepsTheReadOnlyBitAsExtractDoes) {
    TempDir temp;
    makeImage(getTree()).writeTo(temp / "g.iso");
    ASSERT_EQ(runCliWith({"get", temp / "g.iso", "ro.txt", "-C", temp / "out"}).code, 0);
    struct stat st{};
    ASSERT_EQ(::stat((temp / "out/ro.txt").c_str(), &st), 0);
    // 0222 is the write bits of owner, group and others: none may be left.
    EXPECT_EQ(st.st_mode & 0222, 0u);
    EXPECT_EQ(readFile(temp / "out/ro.txt"), "locked");
}

// Windows would write "trail." as "trail" over the user's file, and cannot
// write CON or COM1 at all: there get refuses such a name, before anything is
// written, and skips it below a directory, as extract does. Elsewhere they are
// ordinary names. The user's "trail" is never touched.
TEST(CliGet, NamesWindowsReservesAreRefusedByNameAndSkippedBelow) {
#ifdef _WIN32
    const bool reserved = true;
#else
    const bool reserved = false;
#endif
    TempDir temp;
    makeImage({fileNode("trail.", "the image's"), fileNode("COM1", "c"),
               dirNode("Dir", {fileNode("CON", "x"), fileNode("ok", "o")})})
        .writeTo(temp / "g.iso");
    const struct {
        std::string name;
        std::string data;
        std::string out;
    } named[] = {{"trail.", "the image's", "out1"}, {"COM1", "c", "out2"}};
    for (const auto& [name, data, dir] : named) {
        const std::string out = temp / dir;
        makeDirs(out);
        // The user's file is there in both runs, though only "trail." could collide with it; it
        // must keep its data whether get refuses or writes.
        writeFile(out + "/trail", "the user's");
        CliResult r = runCliWith({"get", temp / "g.iso", name, "-C", out});
        EXPECT_EQ(r.code, reserved ? 1 : 0) << name << ": " << r.err;
        if (reserved)
            EXPECT_NE(r.err.find("Cannot get \"" + name + "\" from " + (temp / "g.iso") +
                                 ": the host system reserves the name; extract skips it too"),
                      std::string::npos)
                << r.err;
        else
            EXPECT_EQ(readFile(out + "/" + name), data);
        EXPECT_EQ(readFile(out + "/trail"), "the user's") << name;
    }
    CliResult r = runCliWith({"get", temp / "g.iso", "dir", "-C", temp / "dir"});
    // Exit 0 on Windows as well: below a named directory a reserved name is passed over, and ok
    // beside it still arrives.
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(readTree(temp / "dir"),
              normalised({reserved ? dirNode("Dir", {fileNode("ok", "o")})
                                   : dirNode("Dir", {fileNode("CON", "x"), fileNode("ok", "o")})}));
}

TEST(CliGet, WritesOneFileToStandardOutput) {
    MadeImage made = makeImage(getTree());
    for (const ImageKind& kind : imageKinds()) {
        TempDir temp;
        CliResult r = runCliWith({"get", kind.write(made, temp.path()), "media/SUB/Deep.bin", "-C", "-"});
        ASSERT_EQ(r.code, 0) << kind.name << ": " << r.err;
        // Equality, not a search: a path or progress line mixed into standard output would spoil
        // the data.
        EXPECT_EQ(r.out, std::string(40'000, 'd')) << kind.name;
    }
}

TEST(CliGet, RefusesWhatItCannotDoBeforeWritingAnything) {
    TempDir temp;
    makeImage(getTree()).writeTo(temp / "g.iso");
    // In "one of two missing" the name that exists comes first, so names must be resolved before
    // copying starts. A name that cannot be put into the image's character set counts as not
    // found, not as a conversion error.
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"no such name", {"Media/missing.txt"}, "No such file or directory"},
        {"one of two missing", {"default.xbe", "nothing"}, "No such file or directory"},
        {"a file used as a directory", {"default.xbe/x"}, "No such file or directory"},
        {"a name with no Windows-1252 form", {"\xE6\x97\xA5"}, "No such file or directory"},
        {"a directory to stdout", {"Media", "-C", "-"}, "Not a file"},
        {"two files to stdout", {"default.xbe", "ro.txt", "-C", "-"}, "exactly one file"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"get", temp / "g.iso"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The stdout cases bring their own -C; the others get a directory that does not exist yet,
        // so its absence afterwards shows that nothing was written.
        if (std::find(args.begin(), args.end(), "-C") == args.end()) args.insert(args.end(), {"-C", temp / "out"});
        CliResult r = runCliWith(args);
        EXPECT_EQ(r.code, 1) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        EXPECT_FALSE(std::filesystem::exists(temp / "out")) << c.what;
    }
}

} // namespace
} // namespace diskorra::test
