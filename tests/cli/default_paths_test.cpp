// Default output paths of extract and build.
#include "cli/cli_context.hpp"
#include "cli/default_paths.hpp"
#include "host/fs.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace diskorra::cli {
namespace {

struct PathCase {
    const char* given;
    const char* expected;
};

TEST(DefaultPaths, ExtractDirIsTheImageNameWithoutExtensionBesideTheImage) {
    const PathCase cases[] = {
        {"game.iso", "game"},
        {"dir/game.iso", "dir/game"},
        {"/srv/images/game.iso", "/srv/images/game"},
        {"/game.iso", "/game"},
        {"./game.iso", "./game"},
        {"halo.2.iso", "halo.2"}, // a second part only with its first beside it (below)
        // A split set's first part is read as the set, and named as convert names it.
        {"usb/dump.1.cci", "usb/dump"},
        {"dump.1.iso", "dump"},
        {"/srv/Game Disc.1.CSO", "/srv/Game Disc"},
        {"Game Disc.ISO", "Game Disc"},
        // No extension: the directory must not take the image's own path.
        {"dir/game", "dir/game.extracted"},
        {".iso", ".iso.extracted"},
        // Nothing but dots before the extension: never ".", ".." or the image's own directory.
        {"..iso", "..iso.extracted"},
        {"...iso", "...iso.extracted"},
        {"dir/...iso", "dir/...iso.extracted"},
        {"..", "...extracted"},
    };
    for (const PathCase& c : cases) EXPECT_EQ(defaultExtractDir(c.given), c.expected) << c.given;
}

// A later part is read as a set only when the set's first part is beside it.
TEST(DefaultPaths, ExtractDirOfALaterPartIsTheSetsNameWhenItsFirstPartIsThere) {
    test::TempDir temp;
    test::makeDirs(temp / "usb");
    for (const char* part : {"usb/dump.1.cci", "usb/dump.2.cci", "usb/halo.2.iso"}) test::writeFile(temp / part, "");
    const PathCase cases[] = {
        {"usb/dump.2.cci", "usb/dump"},
        {"usb/halo.2.iso", "usb/halo.2"},
    };
    for (const PathCase& c : cases) EXPECT_EQ(defaultExtractDir(temp / c.given), temp / c.expected) << c.given;
}

TEST(DefaultPaths, ImageIsTheDirectoryNameWithIsoBesideTheDirectory) {
    const PathCase cases[] = {
        {"content", "content.iso"},
        {"content/", "content.iso"},
        {"content//", "content.iso"},
        {"work/content", "work/content.iso"},
        {"work/content/", "work/content.iso"},
        {"/srv/content/", "/srv/content.iso"},
        {"/content", "/content.iso"},
        {"my game", "my game.iso"},
    };
    for (const PathCase& c : cases) EXPECT_EQ(defaultImagePath(c.given), c.expected) << c.given;
}

// "." and ".." name the directories they resolve to, so the test runs in a known place.
TEST(DefaultPaths, DotAndDotDotAreNamedAfterTheDirectoryTheyStandFor) {
    test::TempDir temp;
    test::makeDirs(temp / "outer/content");
    struct RestoreDirectory {
        std::string saved = fs::currentDirectory();
        ~RestoreDirectory() { fs::setCurrentDirectory(saved); }
    } restore;
    ASSERT_TRUE(fs::setCurrentDirectory(temp / "outer/content"));
    const PathCase cases[] = {
        {".", "outer/content.iso"},
        {"./", "outer/content.iso"},
        {"..", "outer.iso"},
        {"../content/.", "outer/content.iso"},
    };
    for (const PathCase& c : cases) {
        std::string expected = fs::currentDirectory();
        expected = expected.substr(0, expected.size() - std::string("outer/content").size()) + test::native(c.expected);
        EXPECT_EQ(defaultImagePath(c.given), expected) << c.given;
    }
}

TEST(DefaultPaths, TheRootDirectoryHasNoNameToGiveAnImage) {
    for (const char* root : {"/", "//"}) EXPECT_THROW(defaultImagePath(root), CliError) << root;
}

} // namespace
} // namespace diskorra::cli
