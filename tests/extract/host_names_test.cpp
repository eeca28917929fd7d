// Names the host keeps for itself (on Windows the device names, with or
// without an extension, and names ending in a dot or a space), met by both
// verbs that write a tree: extract skips them with a trace line, get skips
// them below a named directory as extract does and refuses to get one by
// name, leaving the target as it was. Elsewhere they are ordinary names,
// written by both.
#include "extract/extract_iso.hpp"
#include "extract/image_get.hpp"
#include "image/image_error.hpp"
#include "support/image_errors.hpp"
#include "support/image_maker.hpp"
#include "support/recording_sink.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace diskorra::test {
namespace {

#ifdef _WIN32
constexpr bool kHostReserves = true;
#else
constexpr bool kHostReserves = false;
#endif

// Each reserved on Windows; "PRN" is also a directory of the tree below.
const char* const kReservedOnWindows[] = {"CON", "nul.txt", "Com1", "lpt9.log", "AUX", "name.", "name "};

const std::string kSkipLine = "log ==> processRoot: Skipped, the name is reserved by the host system";

// Names no host reserves, then the table's, then a directory holding a file.
std::vector<Node> hostileTree() {
    std::vector<Node> root{fileNode("kept.txt", "k"), fileNode("console", "c")};
    for (const char* name : kReservedOnWindows) root.push_back(fileNode(name, std::string("data of ") + name));
    root.push_back(dirNode("PRN", {fileNode("inside", "i")}));
    return root;
}

// What a tree of hostileTree() comes to on this host.
std::vector<Node> writtenHere() {
    if (!kHostReserves) return normalised(hostileTree());
    return normalised({fileNode("console", "c"), fileNode("kept.txt", "k")});
}

std::ptrdiff_t skipLines(const RecordingSink& sink) {
    return std::count(sink.calls.begin(), sink.calls.end(), kSkipLine);
}

TEST(HostNames, ExtractSkipsReservedNamesWithATraceLine) {
    TempDir dir;
    makeImage(hostileTree()).writeTo(dir / "img.iso");
    makeDirs(dir / "out");
    RecordingSink sink;
    ASSERT_NO_THROW(extractISO(dir / "img.iso", dir / "out", sink));
    EXPECT_EQ(readTree(dir / "out"), writtenHere());
    EXPECT_EQ(skipLines(sink), kHostReserves ? std::ptrdiff_t(std::size(kReservedOnWindows) + 1) : 0);
}

// A directory holding reserved names, got by name, is what extract writes of it.
TEST(HostNames, GetOfADirectoryWritesWhatExtractWrites) {
    TempDir dir;
    makeImage({dirNode("Dir", hostileTree())}).writeTo(dir / "img.iso");
    makeDirs(dir / "extracted");
    makeDirs(dir / "got");
    RecordingSink extracting;
    ASSERT_NO_THROW(extractISO(dir / "img.iso", dir / "extracted", extracting));
    RecordingSink getting;
    SourceImage image(dir / "img.iso");
    ImageGet get(image, {"Dir"}, getting);
    get.copyInto(dir / "got");
    EXPECT_EQ(readTree(dir / "got"), readTree(dir / "extracted"));
    EXPECT_EQ(readTree(dir / "got"), normalised({dirNode("Dir", writtenHere())}));
    EXPECT_EQ(skipLines(getting), skipLines(extracting));
}

// Windows would write "name." as "name" (the user's file below) and cannot
// write a device name at all: get refuses before anything is written.
TEST(HostNames, GetOfAReservedNameRefusesAndLeavesTheTargetAsItWas) {
    TempDir dir;
    makeImage(hostileTree()).writeTo(dir / "img.iso");
    std::vector<std::string> names(std::begin(kReservedOnWindows), std::end(kReservedOnWindows));
    names.push_back("PRN");
    const std::vector<Node> tree = hostileTree();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        SCOPED_TRACE(name);
        const std::string out = dir / ("out" + std::to_string(i));
        makeDirs(out);
        writeFile(out + "/name", "the user's");
        NullReportSink sink;
        SourceImage image(dir / "img.iso");
        ImageGet get(image, {name, "kept.txt"}, sink);
        if (kHostReserves) {
            const std::string refusal = "Cannot get \"" + name + "\" from " + (dir / "img.iso");
            if (const auto e = expectImageError([&] { get.copyInto(out); }, refusal)) {
                EXPECT_EQ(std::string(e->what()), refusal);
                EXPECT_EQ(e->reason(), "the host system reserves the name; extract skips it too");
            }
            EXPECT_EQ(readTree(out), normalised({fileNode("name", "the user's")}));
            continue;
        }
        get.copyInto(out);
        const auto entry = std::find_if(tree.begin(), tree.end(), [&](const Node& n) { return n.name == name; });
        ASSERT_NE(entry, tree.end());
        EXPECT_EQ(readTree(out), normalised({fileNode("kept.txt", "k"), fileNode("name", "the user's"), *entry}));
    }
}

} // namespace
} // namespace diskorra::test
