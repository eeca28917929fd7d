// Extraction and get on Windows: the image's attribute bytes on every file and
// directory, a second run over read-only files, and paths longer than
// MAX_PATH. (Names Windows reserves: host_names_test.cpp.)
#include "extract/extract_iso.hpp"
#include "host/file_stream.hpp"
#include "host/text_windows.hpp"
#include "support/image_maker.hpp"
#include "support/recording_sink.hpp"
#include "support/temp_dir.hpp"
#include "tree_verbs.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace diskorra {
namespace {

using namespace test;

constexpr DWORD kImageBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

DWORD attributesOf(const std::string& path) { return ::GetFileAttributesW(win::apiPath(path).c_str()); }

// Wine keeps no read-only bit on a directory (it has no such thing on the
// Unix side), so there that one bit cannot be seen after an extraction.
bool directoriesLoseTheReadOnlyBit() {
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The whole file through the host layer, which reaches paths of any length.
std::string contentsOf(const std::string& path) {
    auto s = openFileStream(path, OpenMode::Read);
    std::string bytes(std::size_t(s->size()), '\0');
    EXPECT_EQ(s->read(bytes.data(), bytes.size()), bytes.size());
    return bytes;
}

// Writes an image of root to dir/img.iso and its tree into dir/out by verb.
void writeImageTreeBy(TreeVerb verb, const std::vector<Node>& root, const TempDir& dir) {
    makeImage(root).writeTo(dir / "img.iso");
    makeDirs(dir / "out");
    NullReportSink sink;
    writeTreeBy(verb, dir / "img.iso", root, dir / "out", sink);
}

TEST(WindowsExtract, EntriesCarryTheReadOnlyHiddenAndSystemBitsOfTheImage) {
    struct Case {
        const char* name;
        std::uint8_t attributes;
        bool directory;
    };
    const Case cases[] = {
        {"plain", 0x20, false},      {"read-only", 0x21, false}, {"hidden", 0x22, false},
        {"system", 0x24, false},     {"all three", 0x27, false}, {"read-only dir", 0x11, true},
        {"hidden dir", 0x12, true},  {"system dir", 0x14, true},
    };
    std::vector<Node> root;
    for (const Case& c : cases)
        root.push_back(c.directory ? dirNode(c.name, {fileNode("inside", "i", 0x21)}, c.attributes)
                                   : fileNode(c.name, "data", c.attributes));
    for (TreeVerb verb : kTreeVerbs) {
        SCOPED_TRACE(verbName(verb));
        TempDir dir;
        writeImageTreeBy(verb, root, dir);
        for (const Case& c : cases) {
            const DWORD got = attributesOf(dir / "out" + "\\" + c.name);
            ASSERT_NE(got, INVALID_FILE_ATTRIBUTES) << c.name;
            DWORD checked = kImageBits;
            if (c.directory && directoriesLoseTheReadOnlyBit()) checked &= ~DWORD(FILE_ATTRIBUTE_READONLY);
            EXPECT_EQ(got & checked, c.attributes & checked) << c.name;
            EXPECT_EQ((got & FILE_ATTRIBUTE_DIRECTORY) != 0, c.directory) << c.name;
            // A read-only directory gets its bit only after its contents are in.
            if (c.directory) {
                EXPECT_EQ(contentsOf(dir / "out" + "\\" + c.name + "\\inside"), "i") << c.name;
            }
        }
    }
}

TEST(WindowsExtract, ASecondExtractionReplacesTheReadOnlyFilesOfTheFirst) {
    for (TreeVerb verb : kTreeVerbs) {
        SCOPED_TRACE(verbName(verb));
        TempDir dir;
        const std::vector<Node> one{fileNode("a.txt", "first", 0x21),
                                    dirNode("d", {fileNode("b.txt", "first b", 0x27)}, 0x11)};
        const std::vector<Node> two{fileNode("a.txt", "second", 0x21),
                                    dirNode("d", {fileNode("b.txt", "second b", 0x21)}, 0x11)};
        makeImage(one).writeTo(dir / "one.iso");
        makeImage(two).writeTo(dir / "two.iso");
        makeDirs(dir / "out");
        NullReportSink sink;
        writeTreeBy(verb, dir / "one.iso", one, dir / "out", sink);
        writeTreeBy(verb, dir / "two.iso", two, dir / "out", sink);
        EXPECT_EQ(contentsOf(dir / "out/a.txt"), "second");
        EXPECT_EQ(contentsOf(dir / "out/d/b.txt"), "second b");
        EXPECT_EQ(attributesOf(dir / "out/d/b.txt") & kImageBits, DWORD(FILE_ATTRIBUTE_READONLY))
            << "the new file has the new image's bits";
    }
}

TEST(WindowsExtract, PathsLongerThanMaxPathAreExtracted) {
    const std::string longName(120, 'n');
    const std::vector<Node> root{
        dirNode(longName, {dirNode(longName, {dirNode(longName, {fileNode(longName + ".bin", "deep")})})})};
    for (TreeVerb verb : kTreeVerbs) {
        SCOPED_TRACE(verbName(verb));
        TempDir dir;
        writeImageTreeBy(verb, root, dir);
        const std::string file = dir / ("out/" + longName + "/" + longName + "/" + longName + "/" + longName + ".bin");
        ASSERT_GT(file.size(), std::size_t(MAX_PATH));
        EXPECT_EQ(contentsOf(file), "deep");
    }
}

} // namespace
} // namespace diskorra
