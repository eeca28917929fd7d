// info: the title from the root's default.xbe, or an Xbox 360 disc's
// default.xex, as text and as JSON, and images whose executable is missing,
// misplaced or garbled.
#include "cli/json_writer.hpp"
#include "cli_run.hpp"
#include "support/container_writer.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"
#include "support/xbe_maker.hpp"
#include "support/xex_maker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace diskorra::test {
namespace {

// Byte offset at which the tests place the game partition when they want a full-disc dump.
// 0x18300000 is 198144 whole sectors of 2048 bytes, and passing 0 instead writes a plain image.
constexpr std::int64_t kFullDiscPartition = 0x18300000;

// Writes root as an image at the given partition offset, runs info on it and hands back standard
// output for the caller to search. The exit code is checked here, so every test that goes through
// this helper also asserts that info succeeded. It has to be EXPECT, because ASSERT returns
// without a value and cannot be used in a function that returns a string.
std::string infoOf(const std::vector<Node>& root, std::int64_t partition = 0, const std::vector<std::string>& extra = {}) {
    TempDir temp;
    const std::string image = temp / "game.iso";
    makeImage(root).writeTo(image, partition);
    std::vector<std::string> args = {"info", image};
    // Extra options land after the image path, as in "info game.iso --json".
    // PrintsEverythingAsOneObject puts --json before the path, so both orders are exercised.
    args.insert(args.end(), extra.begin(), extra.end());
    CliResult r = runCliWith(args);
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out;
}

// From "Title:" up to the account of targets that follows the title's lines.
std::string titleLines(const std::string& out) {
    std::size_t at = out.find("Title:");
    // The newline before "Image kind:" stays in the result, which is why the expected texts end in
    // one. If "Image kind:" is absent, npos - at is still a huge count and substr clamps it to the
    // rest of the output, so the comparison fails with all of it shown.
    return at == std::string::npos ? "" : out.substr(at, out.find("Image kind:") - at);
}

TEST(CliInfoTitle, PrintsTheCertificateOfTheRootsDefaultXbe) {
    XbeFields fields;
    fields.name = u"Caf\u00e9 Racer";
    // The two high bytes are the publisher's letters and the low 16 bits the number: 0x4D 0x53 is
    // "MS" and 0x0004 prints as 004, giving MS-004.
    fields.titleId = 0x4D530004;
    // Each region is one bit: bit 0 is North America, bit 1 Japan and bit 31 manufacturing, so
    // 0x80000003 must list all three in that order.
    fields.gameRegion = 0x80000003;
    fields.discNumber = 2;
    fields.version = 37;
    fields.allowedMedia = 0x00000203;
    const std::string xbe = makeXbe(fields);
    // The name is given in UTF-16 and must come out as UTF-8, so U+00E9 turns into the bytes C3
    // A9. Allowed media is printed as eight hex digits here, whereas the JSON form gives a decimal
    // number.
    const std::string expected = "Title:             Caf\xC3\xA9 Racer\n"
                                 "Title ID:          4D530004 (MS-004)\n"
                                 "Regions:           North America, Japan, manufacturing\n"
                                 "Disc number:       2\n"
                                 "Version:           37\n"
                                 "Allowed media:     0x00000203\n";
    // One expected text serves all the cases: neither the partition offset, nor other entries
    // beside the executable, nor the case of its name may change what is printed.
    const struct {
        const char* what;
        std::vector<Node> root;
        std::int64_t partition;
    } cases[] = {
        {"plain image", {fileNode("default.xbe", xbe), fileNode("a.bin", "a")}, 0},
        {"full-disc image", {fileNode("default.xbe", xbe)}, kFullDiscPartition},
        {"name in another case", {dirNode("media", {}), fileNode("DEFAULT.XBE", xbe)}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(titleLines(infoOf(c.root, c.partition)), expected) << c.what;
}

TEST(CliInfoTitle, NoUsableXbeIsNoTitleAndNoFailure) {
    const std::string xbe = makeXbe();
    // Each case breaks one condition: the name, the place in the root, being a file, the leading
    // magic, or the length. "MZ" replaces the first two bytes and keeps the size, so only the
    // magic is wrong, while the cut leaves the first 512 bytes of a valid file.
    const struct {
        const char* what;
        std::vector<Node> root;
    } cases[] = {
        {"no default.xbe", {fileNode("a.xbe", xbe)}},
        {"only below the root", {dirNode("bin", {fileNode("default.xbe", xbe)})}},
        {"a directory of that name", {dirNode("default.xbe", {fileNode("x", xbe)})}},
        {"not an XBE", {fileNode("default.xbe", "MZ" + xbe.substr(2))}},
        {"cut short", {fileNode("default.xbe", xbe.substr(0, 0x200))}},
        {"empty", {fileNode("default.xbe", "")}},
        {"empty root", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(titleLines(infoOf(c.root)), "Title:             no title\n") << c.what;
}

TEST(CliInfoXbox360, PrintsTheTitleOfTheRootsDefaultXex) {
    XexFields fields;
    // Split like an Xbox title ID, but with a number that needs four digits: 0x07E6 is 2022, hence
    // MS-2022. The three-digit padding seen in MS-004 is a minimum, not a limit.
    fields.title.titleId = 0x4D5307E6;
    fields.title.mediaId = 0x0A1B2C3D;
    fields.title.version = 0x2103039A;
    fields.title.baseVersion = 0x20000000;
    fields.title.discNumber = 2;
    fields.title.discCount = 3;
    // Regions are groups of bits here, not single ones: 0x000000FF gives NTSC-U and 0x00FE0000
    // gives PAL (other). The JSON form also carries the raw mask in decimal, 0x00FE00FF being
    // 16646399.
    fields.title.regions = 0x00FE00FF;
    const std::string xex = makeXex(fields);
    const std::string expected = "Title:             Xbox 360 game (default.xex)\n"
                                 "Title ID:          4D5307E6 (MS-2022)\n"
                                 "Media ID:          0A1B2C3D\n"
                                 "Regions:           NTSC-U, PAL (other)\n"
                                 "Disc:              2 of 3\n"
                                 "Version:           2.1.771.154\n"
                                 "Base version:      2.0.0.0\n";
    const struct {
        const char* what;
        std::vector<Node> root;
        std::int64_t partition;
    } cases[] = {
        {"plain image", {fileNode("default.xex", xex), dirNode("media", {})}, 0},
        {"XGD2 full-disc image", {fileNode("default.xex", xex)}, 0xFD90000},
        {"name in another case", {fileNode("Default.XEX", xex)}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(titleLines(infoOf(c.root, c.partition)), expected) << c.what;

    const std::string json = infoOf({fileNode("default.xex", xex)}, 0, {"--json"});
    // The fragment runs from the opening of the title object to the "image_kind" key after it, so
    // an added, dropped or reordered member breaks the match. Unlike the title of an XBE it has a
    // "console" member and no "name".
    const std::string title = "  \"title\": {\n"
                              "    \"console\": \"Xbox 360\",\n"
                              "    \"title_id\": \"4D5307E6\",\n"
                              "    \"publisher_id\": \"MS-2022\",\n"
                              "    \"media_id\": \"0A1B2C3D\",\n"
                              "    \"regions\": [\n"
                              "      \"NTSC-U\",\n"
                              "      \"PAL (other)\"\n"
                              "    ],\n"
                              "    \"game_region\": 16646399,\n"
                              "    \"disc_number\": 2,\n"
                              "    \"disc_count\": 3,\n"
                              "    \"version\": \"2.1.771.154\",\n"
                              "    \"base_version\": \"2.0.0.0\"\n"
                              "  },\n"
                              "  \"image_kind\"";
    EXPECT_NE(json.find(title), std::string::npos) << json;
}

TEST(CliInfoXbox360, NoUsableXexIsNoTitleAndNoFailure) {
    const std::string xex = makeXex();
    // As with the XBE cases, one condition fails at a time. "XEX1" changes the magic without
    // changing the length, and the cut leaves only the first 64 bytes.
    const struct {
        const char* what;
        std::vector<Node> root;
    } cases[] = {
        {"only below the root", {dirNode("bin", {fileNode("default.xex", xex)})}},
        {"not an XEX", {fileNode("default.xex", "XEX1" + xex.substr(4))}},
        {"cut short", {fileNode("default.xex", xex.substr(0, 0x40))}},
        {"empty", {fileNode("default.xex", "")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(titleLines(infoOf(c.root)), "Title:             no title\n") << c.what;
        // JSON must keep the title key and set it to null, not leave it out. The leading newline
        // and two spaces pin the match to a member of the outermost object.
        EXPECT_NE(infoOf(c.root, 0, {"--json"}).find("\n  \"title\": null,\n  \"image_kind\""), std::string::npos) << c.what;
    }
}

TEST(CliInfoTitle, ControlCharactersInTheTitleAreNotPrinted) {
    XbeFields fields;
    // \x1b is the escape character, and ESC [2J is the terminal sequence that clears the screen.
    // Only the control character becomes '?'; the printable "[2J" after it stays, as it is
    // harmless without its ESC.
    fields.name = u"a\x1b[2Jb";
    std::string out = infoOf({fileNode("default.xbe", makeXbe(fields))});
    EXPECT_NE(out.find("Title:             a?[2Jb\n"), std::string::npos) << out;
}

// The line of one target in info's account, e.g. "  xemu:      takes it".
std::string targetLine(const std::string& out, const std::string& target) {
    // Searching for the newline, the two-space indent and the colon together finds the target only
    // where it starts a line, not where a reason or a fix mentions its name.
    const std::size_t at = out.find("\n  " + target + ":");
    // at is the newline before the line, so the text starts at at + 1 and stops short of the next
    // newline. With at = 10 and the next newline at 30, that is 19 characters, 11 to 29.
    return at == std::string::npos ? "" : out.substr(at + 1, out.find('\n', at + 1) - at - 1);
}

TEST(CliInfoTargets, SaysWhichTargetsTakeTheImageAndWhyNot) {
    const std::string xbe = makeXbe();
    const std::vector<Node> game = {fileNode("default.xbe", xbe), fileNode("a.bin", std::string(3000, 'a'))};
    const MadeImage made = makeImage(game);
    const struct {
        const char* what;
        // Puts the image into dir in the case's container and returns the path to give to info;
        // for the split set that is the first part. The callbacks capture made by reference, so it
        // has to outlive the table.
        std::function<std::string(const std::string& dir)> write;
        const char* kind;
        std::vector<const char*> takers; // the rest do not, and say why
        const char* reason;              // in each refusal
    } cases[] = {
        {"plain", [&](const std::string& d) { made.writeTo(d + "/game.iso"); return d + "/game.iso"; },
         "plain image", {"xemu", "dashboard", "stellar"}, "it is a plain image"},
        {"full-disc dump", [&](const std::string& d) { made.writeTo(d + "/game.iso", kFullDiscPartition); return d + "/game.iso"; },
         "full-disc dump", {}, ""},
        {"cci", [&](const std::string& d) { writeFile(d + "/game.cci", makeCci(made.bytes)); return d + "/game.cci"; },
         "CCI", {"cerbios"}, "it is a CCI"},
        {"cso", [&](const std::string& d) { writeFile(d + "/game.cso", makeCso(made.bytes)); return d + "/game.cso"; },
         "CSO", {"stellar"}, "it is a CSO"},
        {"split set", [&](const std::string& d) { return writeParts(d, "game", "iso", splitBytes(made.bytes, 40 * 2048)).front(); },
         "split set of", {"dashboard", "stellar"}, ""},
        {"a name FATX cannot hold", [&](const std::string& d) { writeFile(d + "/game+special.cci", makeCci(made.bytes)); return d + "/game+special.cci"; },
         "CCI", {}, ""},
        {"no default.xbe", [&](const std::string& d) { makeImage({fileNode("a.bin", "a")}).writeTo(d + "/x.iso"); return d + "/x.iso"; },
         "plain image", {}, "no default.xbe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir temp;
        const std::string image = c.write(temp.path());
        CliResult r = runCliWith({"info", image});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("Image kind:        " + std::string(c.kind)), std::string::npos) << r.out;
        for (const char* target : {"xemu", "dashboard", "cerbios", "stellar"}) {
            const std::string line = targetLine(r.out, target);
            // Both sides are C strings, so one is turned into std::string: comparing the bare
            // pointers would compare addresses, not text.
            const bool takes = std::find_if(c.takers.begin(), c.takers.end(), [&](const char* t) { return target == std::string(t); }) != c.takers.end();
            EXPECT_EQ(line.ends_with("takes it"), takes) << line;
            if (!takes) {
                EXPECT_NE(line.find(c.reason), std::string::npos) << line;
            }
        }
        // Every other case has at least one refusing target that a conversion would satisfy, even
        // the plain image, which cerbios refuses. Converting cannot supply an executable, so
        // without default.xbe no convert command may be offered.
        const bool fixable = std::string(c.what) != "no default.xbe";
        EXPECT_EQ(r.out.find("fix: diskorra-cli convert ") != std::string::npos, fixable) << r.out;
    }
    // The reasons name the rule: a full-disc dump, a split set for xemu, a name FATX cannot hold.
    TempDir temp;
    made.writeTo(temp / "full.iso", kFullDiscPartition);
    // Only xemu's own line is searched, because the "Image kind:" line also contains "full-disc
    // dump" and would satisfy a search of the whole output.
    EXPECT_NE(targetLine(runCliWith({"info", temp / "full.iso"}).out, "xemu").find("full-disc dump"), std::string::npos);
    writeFile(temp / "game+special.cci", makeCci(made.bytes));
    // Cerbios takes a CCI in the table above, so the file name is the only thing left for it to
    // refuse here.
    EXPECT_NE(targetLine(runCliWith({"info", temp / "game+special.cci"}).out, "cerbios").find("does not suit FATX"), std::string::npos);
}

TEST(CliInfoTargets, SaysHowTheTablesAreLaidOut) {
    std::vector<Node> longNames;
    // Forty names of 61 or 62 characters add up to 2470 bytes, more than one 2048-byte sector even
    // before the rest of each entry. The letters repeat after 26 files, and the number at the end
    // keeps the names distinct.
    for (int i = 0; i < 40; ++i) longNames.push_back(fileNode(std::string(60, char('a' + i % 26)) + std::to_string(i), "x"));
    // The tree case has three files because that is the fewest that let a root entry have a child
    // on each side.
    const struct {
        const char* what;
        std::vector<Node> root;
        Layout layout;
        const char* expected;
    } cases[] = {
        {"chain", {fileNode("a", "a"), fileNode("b", "b")}, Layout::Chain, "Layout:            chain\n"},
        {"tree", {fileNode("a", "a"), fileNode("b", "b"), fileNode("c", "c")}, Layout::Tree, "Layout:            balanced (the console's layout)\n"},
        {"packed long names", longNames, Layout::Chain, "Layout:            chain, entries across sectors\n"},
    };
    for (const auto& c : cases) {
        TempDir temp;
        makeImage(c.root, c.layout).writeTo(temp / "game.iso");
        CliResult r = runCliWith({"info", temp / "game.iso"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.what << "\n" << r.out;
        // None of these roots holds a default.xbe, so each case also checks that its absence is
        // reported next to the layout.
        EXPECT_NE(r.out.find("default.xbe:       missing, or it names no title\n"), std::string::npos) << r.out;
    }
}

TEST(CliInfoJson, PrintsEverythingAsOneObject) {
    XbeFields fields;
    // A quote and a trailing backslash both need escaping in JSON; an unescaped backslash at the
    // end would swallow the closing quote.
    fields.name = u"Say \"hi\"\\";
    fields.titleId = 0x41430011;
    fields.gameRegion = 0x5;
    const std::string xbe = makeXbe(fields);
    TempDir temp;
    const std::string image = temp / "game.iso";
    // The time counts 100-nanosecond steps from 1601, and this value is the start of the Unix
    // epoch, so "created" must read 1970-01-01T00:00:00Z while "file_time" keeps the raw count.
    MadeImage made = makeImage({fileNode("default.xbe", xbe)}, Layout::Chain, 116'444'736'000'000'000);
    made.writeTo(image);
    CliResult r = runCliWith({"info", "--json", image});
    ASSERT_EQ(r.code, 0) << r.err;
    // The object of a target that takes the image: no reasons, written as an empty array on one
    // line, and a null fix. Both keys stay present, so readers of the JSON find the same members
    // for every target.
    auto takes = [](const std::string& target) {
        return "    {\n      \"target\": \"" + target + "\",\n      \"takes\": true,\n      \"reasons\": [],\n      \"fix\": null\n    }";
    };
    // The whole output is compared, so any new, renamed or moved member has to be added here too.
    // Sizes come from the built image, and the path goes through jsonString because it differs per
    // run. Disc number, version and allowed media are the defaults of XbeFields, which this test
    // leaves alone.
    const std::string expected = "{\n"
                                 "  \"image\": " + cli::jsonString(image) + ",\n"
                                 "  \"partition_offset\": 0,\n"
                                 "  \"root_table_sector\": 264,\n"
                                 "  \"root_table_size\": " + std::to_string(made.tables.at("").size) + ",\n"
                                 "  \"created\": \"1970-01-01T00:00:00Z\",\n"
                                 "  \"file_time\": 116444736000000000,\n"
                                 "  \"image_size\": " + std::to_string(made.bytes.size()) + ",\n"
                                 "  \"container\": {\n"
                                 "    \"kind\": \"plain\",\n"
                                 "    \"parts\": 1,\n"
                                 "    \"stored_size\": " + std::to_string(made.bytes.size()) + "\n"
                                 "  },\n"
                                 "  \"title\": {\n"
                                 "    \"name\": \"Say \\\"hi\\\"\\\\\",\n"
                                 "    \"title_id\": \"41430011\",\n"
                                 "    \"publisher_id\": \"AC-017\",\n"
                                 "    \"regions\": [\n"
                                 "      \"North America\",\n"
                                 "      \"rest of the world\"\n"
                                 "    ],\n"
                                 "    \"game_region\": 5,\n"
                                 "    \"disc_number\": 1,\n"
                                 "    \"version\": 256,\n"
                                 "    \"allowed_media\": 2\n"
                                 "  },\n"
                                 "  \"image_kind\": \"plain image\",\n"
                                 "  \"layout\": \"chain\",\n"
                                 "  \"default_xbe\": true,\n"
                                 "  \"targets\": [\n" +
                                 takes("xemu") + ",\n" + takes("dashboard") + ",\n" +
                                 "    {\n"
                                 "      \"target\": \"cerbios\",\n"
                                 "      \"takes\": false,\n"
                                 "      \"reasons\": [\n"
                                 "        \"it is a plain image: the Cerbios loader reads CCI here (--for dashboard writes a plain image, --for stellar CSO)\"\n"
                                 "      ],\n"
                                 "      \"fix\": " + cli::jsonString("diskorra-cli convert " + image + " --for cerbios") + "\n"
                                 "    },\n" +
                                 takes("stellar") + "\n"
                                 "  ]\n"
                                 "}\n";
    EXPECT_EQ(r.out, expected);
}

TEST(CliInfoJson, NoTitleIsNullAndACorruptImageFailsAsWithoutJson) {
    std::string out = infoOf({fileNode("a.bin", "a")}, 0, {"--json"});
    EXPECT_NE(out.find("\n  \"title\": null,\n  \"image_kind\""), std::string::npos) << out;

    TempDir temp;
    const std::string image = temp / "bad.iso";
    MadeImage made = makeImage({fileNode("a.bin", "abc")});
    // Patched after the image is built, so this one entry is wrong and the rest stays as makeImage
    // wrote it. The value is 2147483647, for a file of three bytes.
    made.putU32(made.field("a.bin", 8), 0x7FFFFFFF); // data far past the end
    made.writeTo(image);
    CliResult plain = runCliWith({"info", image});
    CliResult json = runCliWith({"info", "--json", image});
    EXPECT_EQ(json.code, 1);
    // On failure nothing may reach standard output, so a program reading the JSON never gets part
    // of an object; the message goes to standard error, worded as without --json.
    EXPECT_EQ(json.out, "");
    EXPECT_EQ(json.err, plain.err);
    EXPECT_NE(json.err.find("Corrupt image"), std::string::npos) << json.err;
}

TEST(JsonWriter, EscapesStrings) {
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"plain", "\"plain\""},
        {"q\"b\\", "\"q\\\"b\\\\\""},
        {"\n\t\r", "\"\\n\\t\\r\""},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
        {std::string("a\0b", 3), "\"a\\u0000b\""},
        {"caf\xC3\xA9 \xF0\x9F\x8E\xAE", "\"caf\xC3\xA9 \xF0\x9F\x8E\xAE\""},
        {"\xE9t\xE9", "\"\\ufffdt\\ufffd\""},             // Windows-1252 bytes, not UTF-8
        {"\xC0\xAF", "\"\\ufffd\\ufffd\""},                 // overlong '/'
        {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},      // an encoded surrogate
        {"\xE6\x97", "\"\\ufffd\\ufffd\""},                 // cut short
    };
    for (const auto& c : cases) EXPECT_EQ(cli::jsonString(c.text), c.json) << c.json;
}

TEST(JsonWriter, PlacesCommasAndClosesEmptyContainersOnOneLine) {
    cli::JsonWriter json;
    // A bare -1 converts equally well to std::int64_t and to bool, so the cast states which kind
    // of value is meant.
    json.beginObject().key("a").beginArray().endArray().key("b").beginObject().endObject().key("c").beginArray()
        .value(std::int64_t(-1)).value(true).null().endArray().endObject();
    // Commas stand between members and never after the last, each level indents by two spaces, and
    // closing the outermost object ends the text with a newline.
    EXPECT_EQ(json.text(), "{\n  \"a\": [],\n  \"b\": {},\n  \"c\": [\n    -1,\n    true,\n    null\n  ]\n}\n");
}

} // namespace
} // namespace diskorra::test
