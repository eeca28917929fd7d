// --for a target: the kind and split each takes and the options it refuses,
// one folder per game under a name FATX holds, the manifest beside the parts,
// --name, and the warning an output FATX cannot hold gets without --for.
#include "cli/console_output.hpp"
#include "cli_run.hpp"
#include "image/fatx_names.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"
#include "support/xbe_maker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace diskorra::test {
namespace {

namespace stdfs = std::filesystem;

// Writes a small game image into the temp folder and returns its path. File name and title are
// separate parameters because the tests depend on telling apart names taken from the dump's file
// and names taken from the title inside default.xbe.
std::string gameImage(const TempDir& temp, const std::string& file, const std::u16string& title) {
    XbeFields xbe;
    xbe.name = title;
    const MadeImage made = makeImage({fileNode("default.xbe", makeXbe(xbe)), fileNode("data.bin", std::string(9000, 'd'))});
    made.writeTo(temp / file);
    return temp / file;
}

// Sorting makes the result comparable, since directory iteration has no fixed order, and
// generic_string gives forward slashes on Windows too. Only regular files are listed, so an empty
// folder left behind would not show up in any check built on this.
std::vector<std::string> filesUnder(const std::string& dir) {
    std::vector<std::string> files;
    for (const auto& e : stdfs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files.push_back(stdfs::relative(e.path(), dir).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(CliForTarget, EachConsoleTargetPutsEveryGameInAFolderOfItsOwnWithAManifest) {
    // An empty magic marks the plain image, for which the check of the first four bytes is
    // skipped.
    const struct {
        const char* target;
        const char* ext;
        const char* magic;
    } cases[] = {{"stellar", "cso", "CISO"}, {"cerbios", "cci", "CCIM"}, {"dashboard", "iso", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        TempDir temp;
        makeDirs(temp / "usb");
        // A long dump name with a title of its own; two discs of one game share a title.
        const std::string halo = gameImage(temp, "Halo - Combat Evolved (USA) (En,Fr,De,Es,It,Ja) (Rev 1).iso", u"Halo: Combat Evolved");
        const std::string disc1 = gameImage(temp, "Two Discs (Europe) (Disc 1).iso", u"Two Discs");
        const std::string disc2 = gameImage(temp, "Two Discs (Europe) (Disc 2).iso", u"Two Discs");
        // The run is quiet, yet the warning about the shared title is still expected on stderr
        // below.
        CliResult r = runCliWith({"-q", "convert", halo, disc1, disc2, "--for", c.target, "--out-dir", temp / "usb", "--level", "1"});
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string ext = c.ext;
        const std::string part = ext == "iso" ? "" : ".1"; // a plain image that fits keeps its name
        // The first game is named from its title, with the colon turned into " -", and the region
        // and language tags of its file name are gone. The two discs both carry the title "Two
        // Discs", which would put them in one folder, so each falls back to the name of its input
        // file.
        const std::vector<std::string> expected = {
            "Halo - Combat Evolved/Halo - Combat Evolved" + part + "." + ext,
            "Halo - Combat Evolved/Halo - Combat Evolved.sha1",
            "Two Discs (Europe) (Disc 1)/Two Discs (Europe) (Disc 1)" + part + "." + ext,
            "Two Discs (Europe) (Disc 1)/Two Discs (Europe) (Disc 1).sha1",
            "Two Discs (Europe) (Disc 2)/Two Discs (Europe) (Disc 2)" + part + "." + ext,
            "Two Discs (Europe) (Disc 2)/Two Discs (Europe) (Disc 2).sha1",
        };
        EXPECT_EQ(filesUnder(temp / "usb"), expected);
        EXPECT_NE(r.err.find("would share the name \"Two Discs\""), std::string::npos) << r.err;
        for (const std::string& file : filesUnder(temp / "usb")) {
            const std::string name = stdfs::path(file).filename().string();
            // The last path component is checked, which covers the parts and the manifests but not
            // the folder names.
            EXPECT_EQ(fatx::nameProblem(name), "") << file;
            // The manifests end in "sha1" and are passed over here, so only image files are opened
            // for their magic.
            if (*c.magic && file.ends_with(ext)) {
                EXPECT_EQ(readFile(temp / ("usb/" + file)).substr(0, 4), c.magic) << file;
            }
        }
#ifndef _WIN32
        for (const char* folder : {"Halo - Combat Evolved", "Two Discs (Europe) (Disc 2)"}) {
            const std::string dir = temp / ("usb/" + std::string(folder));
            // The command runs inside the game's folder, so it passes only if the manifest lists
            // bare file names relative to itself. --strict makes a badly formed line a failure
            // too, where sha1sum would otherwise just warn. The Windows build leaves this out, as
            // it needs a POSIX shell and sha1sum.
            EXPECT_EQ(std::system(("cd '" + dir + "' && sha1sum --strict -c *.sha1 >/dev/null 2>&1").c_str()), 0) << folder;
        }
#endif
    }
}

TEST(CliForTarget, CombinationsATargetCannotTakeAreRefusedSayingWhy) {
    // The two long names sit on either side of the limit: 36 characters plus ".1.cci" make exactly
    // 42 and are taken, 37 make 43 and are refused. A colon given in --name is refused, unlike one
    // in a game's title, which is replaced. An argument starting with '@' is a path in the temp
    // folder.
    const struct {
        std::vector<std::string> args;
        const char* reason; // "" when it is taken
    } cases[] = {
        {{"--for", "xemu", "--to", "cci"}, "xemu reads plain images only"},
        {{"--for", "xemu", "--to", "cso"}, "xemu reads plain images only"},
        {{"--for", "xemu", "--split"}, "xemu opens one image file"},
        {{"--for", "dashboard", "--to", "cci"}, "dashboards launch plain images only"},
        {{"--for", "cerbios", "--to", "cso"}, "the Cerbios loader reads CCI"},
        {{"--for", "cerbios", "--to", "iso"}, "the Cerbios loader reads CCI"},
        {{"--for", "stellar", "--to", "cci"}, "mounts .iso and .cso files, not CCI"},
        {{"--for", "xemu", "--name", "Game"}, "--for xemu writes none"},
        {{"--name", "Game"}, "--name names a game for --for"},
        {{"--for", "cerbios", "--name", "Game: Two"}, "':'"},
        {{"--for", "cerbios", "--name", std::string(37, 'n')}, "more than the 42 FATX holds"},
        {{"--for", "stellar", "-o", "@/a name far too long for the console's own disk.iso"}, "more than the 42 FATX holds"},
        {{"--for", "xemu", "-o", "@/x.iso"}, ""},
        {{"--for", "stellar", "--to", "iso"}, ""},
        {{"--for", "stellar", "--split"}, ""},
        {{"--for", "cerbios", "--name", std::string(36, 'n')}, ""},
        {{"--for", "cerbios", "--layout", "chain"}, ""},
    };
    for (const auto& c : cases) {
        TempDir temp;
        const std::string image = gameImage(temp, "game.iso", u"Game");
        std::vector<std::string> args{"-q", "convert", image, "--level", "1"};
        for (const std::string& a : c.args) args.push_back(a[0] == '@' ? temp.path() + a.substr(1) : a);
        SCOPED_TRACE(args.back());
        CliResult r = runCliWith(args);
        if (*c.reason) {
            EXPECT_NE(r.code, 0);
            EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
            // The input being the only file left shows that a refusal leaves no partial output or
            // manifest behind.
            EXPECT_EQ(filesUnder(temp.path()), std::vector<std::string>{"game.iso"}) << "something was written";
        } else {
            EXPECT_EQ(r.code, 0) << r.err;
        }
    }
}

TEST(CliForTarget, NameChoosesTheFolderAndXemuWritesOnePlainImage) {
    TempDir temp;
    const std::string image = gameImage(temp, "game.iso", u"Game");
    makeDirs(temp / "out");
    // The image's own title is "Game", so a folder called "My Game" shows that --name takes
    // precedence over it.
    ASSERT_EQ(runCliWith({"-q", "convert", image, "--for", "cerbios", "--name", "My Game", "--out-dir", temp / "out"}).code, 0);
    EXPECT_EQ(filesUnder(temp / "out"), (std::vector<std::string>{"My Game/My Game.1.cci", "My Game/My Game.sha1"}));
    ASSERT_EQ(runCliWith({"-q", "convert", image, "--for", "xemu", "--out-dir", temp / "out"}).code, 0);
    // For xemu the image lands directly in the output folder under its input's name, with neither
    // folder nor manifest. It comes last in the list because the sort is by byte value and 'M' is
    // less than 'g'.
    EXPECT_EQ(filesUnder(temp / "out"), (std::vector<std::string>{"My Game/My Game.1.cci", "My Game/My Game.sha1", "game.iso"}));
    // The volume descriptor of a plain image is at sector 32, and 32 * 2048 = 0x10000. Finding its
    // signature there shows that the data is stored uncompressed and without a container header in
    // front.
    EXPECT_EQ(readFile(temp / "out/game.iso").find("MICROSOFT*XBOX*MEDIA"), std::size_t(0x10000)) << "a plain image";
    // Passing the same image twice is enough here, since the refusal depends on the number of
    // inputs and not on what they contain.
    CliResult two = runCliWith({"convert", image, image, "--for", "cerbios", "--name", "X", "--out-dir", temp / "out"});
    EXPECT_NE(two.code, 0);
    EXPECT_NE(two.err.find("--name names one game"), std::string::npos) << two.err;
}

TEST(CliForTarget, WithoutForANameFatxCannotHoldIsWrittenWithAWarning) {
    // The long dump name has 55 characters before its extension, over the limit of 42.
    // "game+extra" is short enough and is reported for its '+' instead. The suggested name comes
    // from the title in default.xbe, not from the input's file name.
    const struct {
        const char* file;
        std::vector<std::string> args;
        const char* warning; // "" for none
    } cases[] = {
        {"Halo - Combat Evolved (USA) (En,Fr,De,Es,It,Ja) (Rev 1).iso", {"--to", "cci", "--split"},
         "--for cerbios would write Halo - Combat Evolved.1.cci in a folder Halo - Combat Evolved"},
        {"Halo - Combat Evolved (USA) (En,Fr,De,Es,It,Ja) (Rev 1).iso", {"--to", "cso"}, "--for stellar would write"},
        {"game+extra.iso", {"--to", "cci"}, "'+'"},
        // A plain image in one file is for xemu, which has no such limit.
        {"Halo - Combat Evolved (USA) (En,Fr,De,Es,It,Ja) (Rev 1).iso", {"-o", "@/Halo - Combat Evolved (USA) (En,Fr,De,Es,It,Ja) (Rev 2).iso"}, ""},
        {"short.iso", {"--to", "cci", "--split"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir temp;
        const std::string image = gameImage(temp, c.file, u"Halo: Combat Evolved");
        std::vector<std::string> args{"-q", "convert", image, "--level", "1"};
        for (const std::string& a : c.args) args.push_back(a[0] == '@' ? temp.path() + a.substr(1) : a);
        CliResult r = runCliWith(args);
        EXPECT_EQ(r.code, 0) << r.err;
        // The two files are the input and one output, so even with --split this small image makes
        // a single part, and no manifest is written without --for.
        EXPECT_EQ(filesUnder(temp.path()).size(), 2u) << "the output is written as asked";
        if (*c.warning) {
            EXPECT_NE(r.err.find("warning:"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
        } else {
            // Under -q a successful run prints nothing else to stderr, so an exact comparison with
            // the empty string also rules out any other warning.
            EXPECT_EQ(r.err, "");
        }
    }
}

TEST(CliForTarget, BuildPutsTheGameInAFolderNamedFromItsDefaultXbe) {
    const struct {
        std::u16string title; // empty: no default.xbe
        std::vector<std::string> args;
        std::vector<std::string> expected; // beside the content root
    } cases[] = {
        {u"Halo: Combat Evolved", {"--for", "stellar"},
         {"Halo - Combat Evolved/Halo - Combat Evolved.1.cso", "Halo - Combat Evolved/Halo - Combat Evolved.sha1"}},
        {u"", {"--for", "cerbios", "--name", "Game"}, {"Game/Game.1.cci", "Game/Game.sha1"}},
        {u"Halo", {"--for", "dashboard", "--name", "Mine"}, {"Mine/Mine.iso", "Mine/Mine.sha1"}},
    };
    for (const auto& c : cases) {
        TempDir temp;
        makeDirs(temp / "root/content");
        std::vector<Node> tree = {fileNode("a.bin", std::string(5000, 'a'))};
        // Without default.xbe the image has no title to take a name from, which is why the case
        // with an empty title passes --name.
        if (!c.title.empty()) {
            XbeFields xbe;
            xbe.name = c.title;
            tree.push_back(fileNode("default.xbe", makeXbe(xbe)));
        }
        writeTree(temp / "root/content", tree);
        std::vector<std::string> args{"-q", "build", temp / "root/content"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CliResult r = runCliWith(args);
        ASSERT_EQ(r.code, 0) << r.err;
        const std::vector<std::string>& expected = c.expected;
        std::vector<std::string> found;
        // No output path is given, so the game's folder is created next to the content root. The
        // root's own files are input and are filtered out, leaving what build wrote.
        for (const std::string& file : filesUnder(temp / "root"))
            if (!file.starts_with("content/")) found.push_back(file);
        EXPECT_EQ(found, expected);
#ifndef _WIN32
        const std::string folder = temp / ("root/" + stdfs::path(expected.front()).parent_path().string());
        EXPECT_EQ(std::system(("cd '" + folder + "' && sha1sum --strict -c *.sha1 >/dev/null 2>&1").c_str()), 0);
#endif
    }
}

// verify given a game's folder checks its parts against the manifest too.
TEST(CliForTarget, VerifyOfTheFolderChecksTheManifest) {
    TempDir temp;
    const std::string image = gameImage(temp, "game.iso", u"Game");
    makeDirs(temp / "usb");
    ASSERT_EQ(runCliWith({"-q", "convert", image, "--for", "stellar", "--out-dir", temp / "usb", "--level", "1"}).code, 0);
    CliResult ok = runCliWith({"verify", temp / "usb/Game"});
    EXPECT_EQ(ok.code, 0) << ok.err;
    EXPECT_NE(ok.out.find("Manifest: 1 file matches its SHA-1\n"), std::string::npos) << ok.out;
    // A byte changed in the padding at the part's end: the image still reads, the copy is not the one written.
    const std::string part = temp / "usb/Game/Game.1.cso";
    std::string bytes = readFile(part);
    // The change below is only meaningful if the last byte is padding. Were it image data, verify
    // could fail for a reason other than the manifest.
    ASSERT_EQ(bytes.back(), '\0');
    bytes.back() = 'x';
    writeFile(part, bytes);
    CliResult bad = runCliWith({"verify", temp / "usb/Game"});
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("Game.1.cso differs from the SHA-1 Game.sha1 lists"), std::string::npos) << bad.err;
    // A part the manifest lists that is gone.
    writeFile(temp / "usb/Game/Game.sha1", readFile(temp / "usb/Game/Game.sha1") + std::string(40, '0') + "  Game.2.cso\n");
    // Puts the zero byte back, so the part matches its hash again and the listed but absent
    // Game.2.cso is the one problem left. This time verify is given a part, not the folder, and
    // has to find the manifest beside it.
    writeFile(part, readFile(part).substr(0, bytes.size() - 1) + '\0');
    CliResult missing = runCliWith({"verify", part});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("Game.2.cso, listed in Game.sha1"), std::string::npos) << missing.err;
}

TEST(CliForTarget, BuildRefusesAGameFolderThatIsTheContentRoot) {
    TempDir temp;
    makeDirs(temp / "Halo");
    XbeFields xbe;
    xbe.name = u"Halo";
    writeTree(temp / "Halo", {fileNode("default.xbe", makeXbe(xbe))});
    // With no output given, the folder is named from the title and placed beside the content root.
    // Title and root are both "Halo" here, so the two paths are the same and the game would be
    // written into its own input.
    CliResult r = runCliWith({"build", temp / "Halo", "--for", "stellar"});
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.err.find("it is the content root itself"), std::string::npos) << r.err;
    EXPECT_EQ(filesUnder(temp.path()), std::vector<std::string>{"Halo/default.xbe"});
}

// An output that breaks a loader's rule once read back is an error, and
// none of its files is left.
TEST(CliForTarget, AnOutputThatFailsItsReadBackIsRemoved) {
    TempDir temp;
    const std::string image = gameImage(temp, "game.iso", u"Game");
    ASSERT_EQ(runCliWith({"-q", "convert", image, "--to", "cso", "--split", "-o", temp / "g.cso", "--level", "1"}).code, 0);
    const std::vector<std::string> written = {temp / "g.1.cso"};
    // A part cut short of its 0x400 padding.
    writeFile(written[0], readFile(written[0]).substr(0, readFile(written[0]).size() - 1));
    try {
        // readBack takes the name asked for, the files really written, the format with its split
        // flag, and the largest number of parts allowed. With one byte missing, the part's size is
        // no longer a multiple of 0x400, which must be reported as a CliError.
        cli::readBack(temp / "g.cso", written, OutputFormat{ContainerKind::Cso, true}, kMaxLoaderParts);
        // Reached only when readBack returns normally. Without this line a missing exception would
        // go unnoticed until the check on the file.
        ADD_FAILURE() << "read back without a problem";
    } catch (const cli::CliError& e) {
        EXPECT_NE(std::string(e.what()).find("padded to a multiple of 1024"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("it was removed"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(stdfs::exists(written[0]));
    // As written, the same output reads back clean and stays.
    ASSERT_EQ(runCliWith({"-q", "convert", image, "--to", "cso", "--split", "-o", temp / "g.cso", "--level", "1"}).code, 0);
    // The part had to be converted afresh because the failed call above deleted it. This second
    // half shows that the removal depends on the fault and is not what readBack does to a sound
    // output.
    EXPECT_NO_THROW(cli::readBack(temp / "g.cso", written, OutputFormat{ContainerKind::Cso, true}, kMaxLoaderParts));
    EXPECT_TRUE(stdfs::exists(written[0]));
}

} // namespace
} // namespace diskorra::test
