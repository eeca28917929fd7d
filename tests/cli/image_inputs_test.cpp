// The reading verbs over several images and over folders of images: each
// image in turn, failures reported and the rest still done, exit 1 if any
// failed; a folder stands for the images in it.
#include "cli_run.hpp"
#include "host/fs.hpp"
#include "support/container_writer.hpp"
#include "support/image_kinds.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace diskorra::test {
namespace {

namespace stdfs = std::filesystem;

std::vector<Node> treeOf(const std::string& text) {
    return {fileNode("default.xbe", text), dirNode("media", {fileNode("readme.txt", text + text)})};
}

// dir/NAME.iso for each name, each with a tree of its own.
std::vector<std::string> plainImages(const std::string& dir, std::initializer_list<const char*> names) {
    std::vector<std::string> paths;
    for (const char* name : names) {
        makeImage(treeOf(name)).writeTo(dir + "/" + name + ".iso");
        paths.push_back(dir + "/" + name + ".iso");
    }
    return paths;
}

TEST(SeveralImages, EachIsReadAndAFailingOneDoesNotStopTheRest) {
    TempDir dir;
    const std::vector<std::string> good = plainImages(dir.path(), {"a", "b"});
    writeFile(dir / "bad.iso", readFile(good[0]).substr(0, 0x10000 + 2048)); // its tables are cut off
    const std::string missing = dir / "missing.iso";
    const std::vector<std::string> images = {good[0], dir / "bad.iso", missing, good[1]};

    for (const char* verb : {"list", "info", "verify", "hash"}) {
        SCOPED_TRACE(verb);
        std::vector<std::string> args{verb};
        args.insert(args.end(), images.begin(), images.end());
        CliResult r = runCliWith(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("Corrupt image " + dir / "bad.iso"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("No such image file: " + missing), std::string::npos) << r.err;
        // Both good images were read, in order: what each prints names its files.
        const std::size_t first = r.out.find("default.xbe"), second = r.out.find("default.xbe", first + 1);
        if (std::string(verb) != "info" && std::string(verb) != "verify") {
            EXPECT_NE(first, std::string::npos) << r.out;
            EXPECT_NE(second, std::string::npos) << r.out;
        }
    }

    CliResult verify = runCliWith({"verify", good[0], dir / "bad.iso", missing, good[1]});
    EXPECT_NE(verify.out.find(good[0] + ": OK: 2 files, 1 directories, 3 bytes\n"), std::string::npos) << verify.out;
    EXPECT_NE(verify.out.find(good[1] + ": OK: 2 files, 1 directories, 3 bytes\n"), std::string::npos) << verify.out;
    EXPECT_TRUE(verify.out.ends_with("2 OK, 1 corrupt, 1 unreadable\n")) << verify.out;

    CliResult list = runCliWith({"list", good[0], good[1]});
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_EQ(list.out.find(good[0] + ":\n"), 0u) << list.out;
    EXPECT_NE(list.out.find("\n\n" + good[1] + ":\n"), std::string::npos) << list.out;
}

TEST(SeveralImages, InfoAsJsonIsOneArray) {
    TempDir dir;
    const std::vector<std::string> images = plainImages(dir.path(), {"a", "b"});
    CliResult one = runCliWith({"info", "--json", images[0]});
    ASSERT_EQ(one.code, 0) << one.err;
    ASSERT_EQ(one.out.front(), '{');
    CliResult both = runCliWith({"info", "--json", images[0], images[1]});
    ASSERT_EQ(both.code, 0) << both.err;
    std::string object = one.out;
    while (!object.empty() && object.back() == '\n') object.pop_back();
    EXPECT_EQ(both.out.rfind("[\n" + object + ",\n{", 0), 0u) << both.out;
    EXPECT_TRUE(both.out.ends_with("}\n]\n")) << both.out;
}

// hash of several images names each file under the directory extract gives
// its image, so one list checks every extracted tree.
TEST(SeveralImages, ExtractEachIntoItsOwnDirectoryAndHashChecksThemAll) {
    TempDir dir;
    const std::vector<std::string> images = plainImages(dir.path(), {"a", "b"});
    CliResult extract = runCliWith({"-q", "extract", images[0], images[1]});
    ASSERT_EQ(extract.code, 0) << extract.err;
    EXPECT_EQ(readFile(dir / "a/default.xbe"), "a");
    EXPECT_EQ(readFile(dir / "b/media/readme.txt"), "bb");

    CliResult hash = runCliWith({"hash", "--algo", "sha1", images[0], images[1]});
    ASSERT_EQ(hash.code, 0) << hash.err;
    // Each image's own lines, under its directory with '/' between.
    std::string expected;
    for (const char* name : {"a", "b"}) {
        CliResult single = runCliWith({"hash", "--algo", "sha1", dir / (std::string(name) + ".iso")});
        std::istringstream lines(single.out);
        for (std::string line; std::getline(lines, line);)
            expected += line.substr(0, 42) + stdfs::path(dir / name).generic_string() + "/" + line.substr(42) + "\n";
    }
    EXPECT_EQ(hash.out, expected);
    std::istringstream lines(hash.out);
    int checked = 0;
    for (std::string line; std::getline(lines, line); ++checked) {
        const std::string path = line.substr(42);
        EXPECT_TRUE(stdfs::exists(path)) << path;
    }
    EXPECT_EQ(checked, 4);
}

TEST(SeveralImages, ExtractTargetsAreWorkedOutFirst) {
    TempDir dir;
    makeDirs(dir / "one");
    makeDirs(dir / "two");
    makeDirs(dir / "out");
    const std::string first = plainImages(dir / "one", {"game"}).front();
    const std::string second = plainImages(dir / "two", {"game"}).front();
    const std::string other = plainImages(dir.path(), {"other"}).front();

    CliResult shared = runCliWith({"extract", first, other, dir / "target"});
    EXPECT_EQ(shared.code, 1);
    EXPECT_NE(shared.err.find("use --out-dir"), std::string::npos) << shared.err;

    CliResult clash = runCliWith({"extract", first, second, "--out-dir", dir / "out"});
    EXPECT_EQ(clash.code, 1);
    EXPECT_NE(clash.err.find(first + " and " + second), std::string::npos) << clash.err;
    EXPECT_TRUE(stdfs::is_empty(dir / "out")) << "nothing is extracted before the targets are known";

    CliResult intoOut = runCliWith({"-q", "extract", first, other, "--out-dir", dir / "out"});
    ASSERT_EQ(intoOut.code, 0) << intoOut.err;
    EXPECT_EQ(readFile(dir / "out/game/default.xbe"), "game");
    EXPECT_EQ(readFile(dir / "out/other/default.xbe"), "other");

    // One image and a directory that exists: the directory is its target, as always.
    makeDirs(dir / "named");
    CliResult named = runCliWith({"-q", "extract", other, dir / "named"});
    ASSERT_EQ(named.code, 0) << named.err;
    EXPECT_EQ(readFile(dir / "named/default.xbe"), "other");
}

TEST(ImageFolders, AFolderStandsForTheImagesInIt) {
    TempDir dir;
    makeDirs(dir / "games/more");
    plainImages(dir / "games", {"a"});
    plainImages(dir / "games/more", {"b"});
    makeDirs(dir / "empty");

    // A folder's images are a batch even when there is one: named, then counted.
    CliResult flat = runCliWith({"verify", dir / "games"});
    EXPECT_EQ(flat.code, 0) << flat.err;
    EXPECT_EQ(flat.out, fs::joinPath(dir / "games", "a.iso") + ": OK: 2 files, 1 directories, 3 bytes\n1 OK, 0 corrupt\n");

    // The other reading verbs print it as they print several images.
    const std::string named = fs::joinPath(dir / "games", "a.iso") + ":\n";
    const std::string underItsDir = "  " + stdfs::path(dir / "games/a").generic_string() + "/default.xbe\n";
    const struct {
        std::vector<std::string> args;
        std::string starts, holds;
    } batches[] = {
        {{"list", dir / "games"}, named, "default.xbe\n"},
        {{"info", dir / "games"}, named, "default.xbe"},
        {{"info", "--json", dir / "games"}, "[\n{", "}\n]\n"},
        {{"hash", dir / "games"}, "", underItsDir},
    };
    for (const auto& batch : batches) {
        SCOPED_TRACE(batch.args.front() + " " + batch.args[1]);
        CliResult r = runCliWith(batch.args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(r.out.starts_with(batch.starts)) << r.out;
        EXPECT_NE(r.out.find(batch.holds), std::string::npos) << r.out;
    }

    CliResult deep = runCliWith({"verify", "-r", dir / "games"});
    EXPECT_EQ(deep.code, 0) << deep.err;
    EXPECT_TRUE(deep.out.ends_with("2 OK, 0 corrupt\n")) << deep.out;

    // A kind of image the reader knows and cannot read is reported, not passed over.
    makeDirs(dir / "old");
    plainImages(dir / "old", {"a"});
    std::string deflate = makeCso(readFile(dir / "old/a.iso"));
    putLE(deflate, 20, 1, 1);
    writeFile(dir / "old/b.cso", deflate);
    CliResult old = runCliWith({"verify", dir / "old"});
    EXPECT_EQ(old.code, 1) << old.err;
    EXPECT_NE(old.err.find("Unsupported image " + fs::joinPath(dir / "old", "b.cso")), std::string::npos) << old.err;
    EXPECT_TRUE(old.out.ends_with("1 OK, 0 corrupt, 1 unreadable\n")) << old.out;

    CliResult none = runCliWith({"list", dir / "empty"});
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.err.find("No images in directory " + dir / "empty"), std::string::npos) << none.err;
}

#ifndef _WIN32
// Every entry of a folder named as an image that cannot be read is reported
// with its reason and counted, at the top and below it with -r; a folder
// holding one is never OK. (As root, permissions keep nothing out.)
TEST(PosixImageFolders, EntriesNamedAsImagesThatCannotBeReadAreReportedAndCounted) {
    TempDir dir;
    makeDirs(dir / "games/more");
    plainImages(dir / "games", {"a"});
    ASSERT_EQ(::mkfifo((dir / "games/f.iso").c_str(), 0644), 0);
    stdfs::create_symlink(dir / "nowhere.cso", dir / "games/more/gone.cso");
    const bool rightsCount = ::geteuid() != 0;
    if (rightsCount) {
        plainImages(dir / "games", {"locked"});
        stdfs::permissions(dir / "games/locked.iso", stdfs::perms::none);
    }
    writeFile(dir / "games/notes.txt", "no image, and not named as one");
    ASSERT_EQ(::mkfifo((dir / "games/pipe").c_str(), 0644), 0);

    const struct {
        bool recursive;
        std::vector<std::string> unreadable;
    } cases[] = {
        {false, {dir / "games/f.iso"}},
        {true, {dir / "games/f.iso", dir / "games/more/gone.cso"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> expected = c.unreadable;
        if (rightsCount) expected.push_back(dir / "games/locked.iso");
        for (const char* verb : {"verify", "hash", "list", "info"}) {
            SCOPED_TRACE(std::string(verb) + (c.recursive ? " -r" : ""));
            std::vector<std::string> args{verb, dir / "games"};
            if (c.recursive) args.push_back("-r");
            CliResult r = runCliWith(args);
            EXPECT_EQ(r.code, 1) << r.out;
            for (const std::string& path : expected)
                EXPECT_NE(r.err.find("Cannot open file " + path), std::string::npos) << r.err;
            // Each with its own reason, though several are read.
            if (rightsCount) {
                EXPECT_NE(r.err.find("Cannot open file " + dir / "games/locked.iso" + ": " + std::strerror(EACCES)),
                          std::string::npos)
                    << r.err;
            }
            EXPECT_EQ(r.err.find("notes.txt"), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("pipe"), std::string::npos) << r.err;
            if (std::string(verb) == "verify") {
                EXPECT_TRUE(r.out.ends_with("1 OK, 0 corrupt, " + std::to_string(expected.size()) + " unreadable\n"))
                    << r.out;
            }
        }
    }
}
#endif

// convert takes folders as the reading verbs do, and ends a batch with a count.
TEST(ImageFolders, ConvertTakesFoldersAndCountsWhatItConverted) {
    const struct Case {
        std::vector<std::string> args; // "@" is the temp dir
        std::vector<std::string> written;
        std::string last; // the count line
        int code;
    } cases[] = {
        {{"@games", "--to", "cci"}, {"games/a.cci"}, "1 converted, 0 failed", 0},
        {{"-r", "@games", "--to", "cso"}, {"games/a.cso", "games/more/b.cso"}, "2 converted, 0 failed", 0},
        {{"@games", "--out-dir", "@out"}, {"out/a.iso"}, "1 converted, 0 failed", 0},
        {{"@games", "@games/more/b.iso", "--to", "cci"}, {"games/a.cci", "games/more/b.cci"}, "2 converted, 0 failed", 0},
        {{"@damaged", "--to", "cci"}, {"damaged/good.cci"}, "1 converted, 1 failed", 1},
    };
    for (const Case& c : cases) {
        TempDir dir;
        makeDirs(dir / "games/more");
        makeDirs(dir / "damaged");
        plainImages(dir / "games", {"a"});
        plainImages(dir / "games/more", {"b"});
        const std::string good = plainImages(dir / "damaged", {"good"}).front();
        writeFile(dir / "damaged/bad.iso", readFile(good).substr(0, 0x10000 + 2048)); // its tables are cut off
        std::vector<std::string> args{"convert"};
        for (const std::string& a : c.args) args.push_back(a[0] == '@' ? dir.path() + "/" + a.substr(1) : a);
        SCOPED_TRACE(c.last + " of " + c.args[0] + " " + c.args[1]);

        CliResult r = runCliWith(args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_TRUE(r.out.ends_with("\n" + c.last + "\n")) << r.out;
        for (const std::string& file : c.written) EXPECT_TRUE(stdfs::exists(dir / file)) << file;
        // The folder as given, then the host's separator before what was found in it.
        const std::string bad = fs::joinPath(dir.path() + "/damaged", "bad.iso");
        if (c.code != 0) {
            EXPECT_NE(r.err.find("Corrupt image " + bad), std::string::npos) << r.err;
        }
        // Only the images found were converted: nothing else new beside them.
        EXPECT_FALSE(stdfs::exists(dir / "games/more.cci"));
    }

    // Quiet: no count line either; several images named one by one are a batch as well.
    TempDir dir;
    const std::vector<std::string> images = plainImages(dir.path(), {"a", "b"});
    CliResult quiet = runCliWith({"-q", "convert", images[0], images[1], "--to", "cci"});
    EXPECT_EQ(quiet.code, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    // One image named by itself: no count line.
    CliResult one = runCliWith({"convert", images[0], "--to", "cso"});
    EXPECT_EQ(one.out, "ISO File successfully converted: " + fs::joinPath(dir.path(), "a.cso") + "\n");
}

// --out-dir is created when missing, and removed again when the run put nothing into it.
TEST(ImageFolders, OutDirIsCreatedWhenMissingAndRemovedWhenLeftEmpty) {
    const struct Case {
        std::vector<std::string> args; // after the verb; "@" is the temp dir, "!" the image
        bool kept;                     // the new out-dir remains
    } cases[] = {
        {{"extract", "!", "--out-dir", "@new/deeper"}, true},
        {{"convert", "!", "--out-dir", "@new/deeper", "--to", "cci"}, true},
        {{"extract", "@bad.iso", "--out-dir", "@new/deeper"}, false},
        {{"convert", "@bad.iso", "--out-dir", "@new/deeper"}, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string image = plainImages(dir.path(), {"game"}).front();
        writeFile(dir / "bad.iso", std::string(0x10000 + 2048, 'x'));
        std::vector<std::string> args;
        for (const std::string& a : c.args)
            args.push_back(a == "!" ? image : a[0] == '@' ? dir.path() + "/" + a.substr(1) : a);
        SCOPED_TRACE(args[0] + " " + args[1]);
        CliResult r = runCliWith(args);
        EXPECT_EQ(r.code, c.kept ? 0 : 1) << r.err;
        EXPECT_EQ(stdfs::exists(dir / "new"), c.kept);
        if (c.kept) {
            EXPECT_FALSE(stdfs::is_empty(dir / "new/deeper"));
        }
    }
}

} // namespace
} // namespace diskorra::test
