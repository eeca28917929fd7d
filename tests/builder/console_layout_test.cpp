// Images built with the console layout: every table checked against the rules
// of a balanced search tree that keeps each entry inside one sector, and read
// back by our extractor.
#include "builder/create_iso.hpp"
#include "builder/image_names.hpp"
#include "build_support.hpp"
#include "extract/extract_iso.hpp"
#include "host/file_stream.hpp"
#include "image/image_error.hpp"
#include "image/image_walk.hpp"
#include "image/open_image.hpp"
#include "support/image_errors.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>

namespace diskorra::test {
namespace {

constexpr std::int64_t kSector = 2048;

struct Record {
    std::int64_t offset; // from the table's start
    std::int64_t length; // 14 + name bytes, padding excluded
    TableEntry entry;
};

// Checks one table against the console rules and returns its entries in
// tree order. The expected entry names come from the source tree, sorted by
// the builder's comparison.
class ConsoleChecker {
public:
    explicit ConsoleChecker(std::string image) : image_(std::move(image)) {}

    void checkTable(std::int64_t start, std::uint32_t size, const std::vector<std::string>& expectedSorted,
                    const std::string& where) {
        SCOPED_TRACE(where);
        ASSERT_GT(size, 0u) << "a table is at least one sector";
        ASSERT_EQ(size % kSector, 0u) << "a table's size is whole sectors";
        bytes_ = readRange(image_, start, size);
        ASSERT_EQ(bytes_.size(), size);
        inOrder_.clear();
        preOrder_.clear();
        if (expectedSorted.empty()) {
            EXPECT_EQ(size, std::uint32_t(kSector)) << "an empty directory is one sector";
        } else {
            int height = 0;
            visit(0, expectedSorted.size(), 1, height);
            if (::testing::Test::HasFatalFailure()) return;
            EXPECT_LE(height, std::bit_width(expectedSorted.size())) << "height at most floor(log2 n) + 1";
        }
        std::vector<std::string> names;
        for (const Record& r : inOrder_) names.push_back(r.entry.name);
        EXPECT_EQ(names, expectedSorted) << "in-order walk gives the sorted names";
        checkPlacement(size);
    }

    const std::vector<Record>& inOrder() const { return inOrder_; }

private:
    // Walks the subtree at offset that must hold count entries; the root of
    // every subtree is its middle entry, so its left subtree holds count / 2.
    void visit(std::int64_t offset, std::size_t count, int depth, int& height) {
        ASSERT_LT(offset + 14, std::int64_t(bytes_.size())) << "entry inside the table";
        Record r{offset, 0, {}};
        r.entry.left = le16(bytes_, std::size_t(offset));
        r.entry.right = le16(bytes_, std::size_t(offset) + 2);
        r.entry.sector = le32(bytes_, std::size_t(offset) + 4);
        r.entry.size = le32(bytes_, std::size_t(offset) + 8);
        r.entry.attributes = std::uint8_t(bytes_[std::size_t(offset) + 12]);
        const std::size_t nameLength = std::uint8_t(bytes_[std::size_t(offset) + 13]);
        r.length = 14 + std::int64_t(nameLength);
        ASSERT_LE(offset + r.length, std::int64_t(bytes_.size()));
        r.entry.name = bytes_.substr(std::size_t(offset) + 14, nameLength);
        r.entry.offset = offset;
        EXPECT_EQ(offset / kSector, (offset + r.length - 1) / kSector) << r.entry.name << " straddles a sector";
        height = std::max(height, depth);
        preOrder_.push_back(r);

        const std::size_t leftCount = count / 2, rightCount = count - 1 - count / 2;
        EXPECT_EQ(r.entry.left != 0, leftCount > 0) << r.entry.name << ": left link";
        EXPECT_EQ(r.entry.right != 0, rightCount > 0) << r.entry.name << ": right link";
        if (leftCount > 0 && r.entry.left != 0) visit(std::int64_t(r.entry.left) * 4, leftCount, depth + 1, height);
        inOrder_.push_back(r);
        if (rightCount > 0 && r.entry.right != 0) visit(std::int64_t(r.entry.right) * 4, rightCount, depth + 1, height);
    }

    // Entries in pre-order, each at the first place after the one before that
    // keeps it inside a sector; every other byte of the table is 0xFF.
    void checkPlacement(std::uint32_t size) {
        std::string expected(size, '\xFF');
        std::int64_t at = 0;
        for (const Record& r : preOrder_) {
            const std::int64_t padded = (r.length + 3) / 4 * 4;
            if (at % kSector + padded > kSector) at = (at / kSector + 1) * kSector;
            EXPECT_EQ(r.offset, at) << r.entry.name << " is not at the next place in pre-order";
            at = r.offset + padded;
            expected.replace(std::size_t(r.offset), std::size_t(r.length),
                             bytes_.substr(std::size_t(r.offset), std::size_t(r.length)));
        }
        EXPECT_LE(at, std::int64_t(size));
        EXPECT_EQ(std::int64_t(size), std::max<std::int64_t>((at + kSector - 1) / kSector * kSector, kSector))
            << "size is the entries rounded up to whole sectors";
        EXPECT_TRUE(bytes_ == expected) << "bytes outside the entries are not all 0xFF";
    }

    std::string image_;
    std::string bytes_;
    std::vector<Record> inOrder_;
    std::vector<Record> preOrder_;
};

std::vector<std::string> sortedNames(const std::vector<Node>& nodes) {
    std::vector<std::string> names;
    for (const Node& n : nodes) names.push_back(n.name);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return imageNameLess(a, b); });
    return names;
}

// Checks the table of every directory of the tree, from the root down.
void checkTree(ConsoleChecker& checker, const std::string& image, std::int64_t start, std::uint32_t size,
               const std::vector<Node>& nodes, const std::string& where) {
    checker.checkTable(start, size, sortedNames(nodes), where);
    if (::testing::Test::HasFatalFailure()) return;
    const std::vector<Record> entries = checker.inOrder();
    for (const Record& r : entries) {
        auto node = std::find_if(nodes.begin(), nodes.end(), [&](const Node& n) { return n.name == r.entry.name; });
        ASSERT_NE(node, nodes.end());
        EXPECT_EQ((r.entry.attributes & 0x10) != 0, node->directory) << r.entry.name;
        if (node->directory)
            checkTree(checker, image, std::int64_t(r.entry.sector) * kSector, r.entry.size, node->children,
                      where + "/" + r.entry.name);
        else
            EXPECT_EQ(r.entry.size, node->data.size()) << r.entry.name;
    }
}

std::vector<Node> manyFiles(int count, std::size_t nameBytes) {
    std::vector<Node> files;
    for (int i = 0; i < count; ++i) {
        std::string name = "f" + std::to_string(1000 + i * 7 % count);
        name.resize(std::max(name.size(), nameBytes), char('a' + i % 26));
        files.push_back(fileNode(name, patterned(std::size_t(i % 5) * 700, unsigned(i))));
    }
    return files;
}

struct ConsoleCase {
    const char* what;
    std::vector<Node> tree;
};

class ConsoleLayout : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(ConsoleLayout, TablesAreBalancedTreesThatKeepEntriesInsideSectorsAndExtractBack) {
    const ConsoleCase& c = GetParam();
    TempDir dir;
    buildFromTree(dir / "console.iso", dir / "source", c.tree, TableLayout::Console);
    NullReportSink sink;

    ConsoleChecker checker(dir / "console.iso");
    const RootPlace root = readRoot(dir / "console.iso");
    EXPECT_EQ(root.sector, 264u);
    checkTree(checker, dir / "console.iso", std::int64_t(root.sector) * kSector, root.size, c.tree, "root");

    makeDirs(dir / "target");
    ASSERT_NO_THROW(extractISO(dir / "console.iso", dir / "target", sink));
    EXPECT_EQ(readTree(dir / "target"), normalised(c.tree));
}

INSTANTIATE_TEST_SUITE_P(
    Trees, ConsoleLayout,
    ::testing::Values(
        ConsoleCase{"empty_root", {}},
        ConsoleCase{"one_file", {fileNode("a.bin", patterned(5000, 1))}},
        ConsoleCase{"two_and_three", {dirNode("two", {fileNode("b", "b"), fileNode("a", "a")}),
                                      dirNode("three", {fileNode("c", "c"), fileNode("B", ""), fileNode("a", "x")}),
                                      dirNode("empty", {})}},
        // Long names make many entries straddle in the chain form; the gaps move later entries.
        ConsoleCase{"entries_across_sectors", manyFiles(300, 120)},
        ConsoleCase{"full_names", manyFiles(40, 255)},
        ConsoleCase{"nested", {dirNode("A", {dirNode("b", {dirNode("c", {fileNode("deep", "deep data")})}),
                                             fileNode("z", patterned(2048, 3)), dirNode("empty", {})}),
                               fileNode("readme", "r"), fileNode("Zeta", patterned(4097, 4))}}),
    [](const ::testing::TestParamInfo<ConsoleCase>& info) { return std::string(info.param.what); });

// Names in the order the walk meets them, table by table: for balanced trees,
// each table's in-order sequence.
std::vector<std::string> walkOrder(const std::string& image) {
    struct Recorder final : ImageVisitor {
        std::vector<std::string> paths;
        void onEntry(const WalkEntry& e) override { paths.push_back(e.imagePath); }
    } recorder;
    WalkedImage(image, fileStreamOpener()).walk().run(recorder);
    return recorder.paths;
}

// Another tool's image of a tree with directories, an empty file and an empty
// directory: the same tree built in the console layout keeps every rule above
// and orders each table as that tool does.
TEST(ConsoleLayoutPeer, OrdersTablesAsAnotherToolDoesForTheSameTree) {
    const std::string peer = std::string(DISKORRA_PEER_FIXTURES) + "/tree/avl.iso";
    TempDir dir;
    makeDirs(dir / "source");
    NullReportSink sink;
    ASSERT_NO_THROW(extractISO(peer, dir / "source", sink));
    const std::vector<Node> tree = readTree(dir / "source");
    createISO(dir / "console.iso", dir / "source", sink, fileStreamOpener(), TableLayout::Console);

    ConsoleChecker checker(dir / "console.iso");
    const RootPlace root = readRoot(dir / "console.iso");
    checkTree(checker, dir / "console.iso", std::int64_t(root.sector) * kSector, root.size, tree, "root");
    EXPECT_EQ(walkOrder(dir / "console.iso"), walkOrder(peer));
}

// The console form spends bytes on gaps, so a table whose entries a 16-bit
// link still reaches in the chain form may be out of reach in it.
TEST(ConsoleLayoutRefusal, TableBeyondLinkReachIsRefusedBeforeTheImageExists) {
    TempDir dir;
    makeDirs(dir / "root");
    for (int i = 0; i < 960; ++i) writeFile(dir / ("root/" + std::to_string(1000 + i) + std::string(251, 'x')), "");
    NullReportSink sink;
    createISO(dir / "chain.iso", dir / "root", sink, fileStreamOpener(), TableLayout::Chain);
    if (const auto e = expectImageError(
            [&] { createISO(dir / "console.iso", dir / "root", sink, fileStreamOpener(), TableLayout::Console); },
            "a link can reach")) {
        EXPECT_NE(std::string(e->what()).find(dir / "root"), std::string::npos) << e->what();
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "console.iso"));
}

} // namespace
} // namespace diskorra::test
