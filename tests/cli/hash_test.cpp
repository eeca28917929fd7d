// hash: one line per file with the digest of its data, on every kind of image;
// where coreutils are (not on Windows) sha1sum, md5sum and sha256sum check the
// lines against the extracted tree, names escaped as they escape them.
#include "cli_run.hpp"
#include "host/digest.hpp"
#include "host/fs.hpp"
#include "support/bytes.hpp"
#include "support/image_kinds.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>

namespace diskorra::test {
namespace {

std::vector<Node> hashTree() {
    return {
        fileNode("default.xbe", patternBytes(5000, 7)),
        dirNode("Media", {fileNode("readme.txt", "hello"), dirNode("empty", {}), fileNode("big.bin", patternBytes(70'000, 13))}),
        fileNode("zero.dat", ""),
        fileNode("caf\xE9.txt", "accent"), // Windows-1252 in the image, UTF-8 when extracted
    };
}

// "digest  path" for every file under nodes, the digests taken of the tree's own data.
std::set<std::string> expectedLines(DigestAlgorithm algorithm, const std::vector<Node>& nodes, const std::string& prefix = "") {
    std::set<std::string> lines;
    for (const Node& node : nodes) {
        const std::string path = prefix + fs::hostNameFromImage(node.name);
        if (node.directory) {
            lines.merge(expectedLines(algorithm, node.children, path + "/"));
            continue;
        }
        std::unique_ptr<Digest> digest = makeDigest(algorithm);
        digest->update(node.data.data(), node.data.size());
        lines.insert(digest->finishHex() + "  " + path);
    }
    return lines;
}

std::set<std::string> linesOf(const std::string& text) {
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    return lines;
}

#ifndef _WIN32
// Runs a shell command in dir; its exit status.
int shellIn(const std::string& dir, const std::string& command) {
    return std::system(("cd '" + dir + "' && " + command + " >/dev/null 2>&1").c_str());
}
#endif

TEST(CliHash, ListsChecksumsThatTheCoreutilsToolsAcceptForTheExtractedTree) {
    TempDir temp;
    MadeImage made = makeImage(hashTree());
    made.writeTo(temp / "plain.iso");
    ASSERT_EQ(runCliWith({"-q", "extract", temp / "plain.iso", temp / "out"}).code, 0);
    const struct {
        const char* algo;
        const char* checker;
    } cases[] = {{"sha1", "sha1sum"}, {"md5", "md5sum"}, {"sha256", "sha256sum"}};
    for (const auto& c : cases) {
        for (const ImageKind& kind : imageKinds()) {
            TempDir dir;
            const std::string image = kind.write(made, dir.path());
            CliResult r = runCliWith({"hash", "--algo", c.algo, image});
            ASSERT_EQ(r.code, 0) << kind.name << ": " << r.err;
            EXPECT_EQ(linesOf(r.out), expectedLines(*digestAlgorithmNamed(c.algo), hashTree())) << kind.name;
#ifndef _WIN32
            writeFile(temp / "sums", r.out);
            EXPECT_EQ(shellIn(temp / "out", std::string(c.checker) + " --strict -c ../sums"), 0) << kind.name << ":\n" << r.out;
#endif
        }
    }
    // Without --algo: SHA-1.
    CliResult plain = runCliWith({"hash", temp / "plain.iso"});
    EXPECT_EQ(linesOf(plain.out), expectedLines(DigestAlgorithm::Sha1, hashTree()));
#ifndef _WIN32
    writeFile(temp / "sums", plain.out);
    EXPECT_EQ(shellIn(temp / "out", "sha1sum --strict -c ../sums"), 0) << plain.out;
#endif
    // Every file once, no directory.
    std::function<long(const std::vector<Node>&)> files = [&](const std::vector<Node>& nodes) {
        long n = 0;
        for (const Node& node : nodes) n += node.directory ? files(node.children) : 1;
        return n;
    };
    EXPECT_EQ(std::count(plain.out.begin(), plain.out.end(), '\n'), files(hashTree())) << plain.out;
}

TEST(CliHash, Crc32OfEachFile) {
    TempDir temp;
    makeImage({fileNode("a", "123456789"), fileNode("b", "")}).writeTo(temp / "g.iso");
    CliResult r = runCliWith({"hash", "--algo", "crc32", temp / "g.iso"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "cbf43926  a\n00000000  b\n");
}

TEST(CliHash, NamesWithNewlinesOrCarriageReturnsAreEscapedAsSha1sumDoes) {
    TempDir temp;
    makeImage({dirNode("d\rir", {fileNode("new\nline", "x")}), fileNode("plain", "y")}).writeTo(temp / "g.iso");
    CliResult r = runCliWith({"hash", temp / "g.iso"});
    ASSERT_EQ(r.code, 0) << r.err;
    auto sha1 = [](const std::string& data) {
        std::unique_ptr<Digest> d = makeDigest(DigestAlgorithm::Sha1);
        d->update(data.data(), data.size());
        return d->finishHex();
    };
    EXPECT_EQ(r.out, "\\" + sha1("x") + "  d\\rir/new\\nline\n" + sha1("y") + "  plain\n");
#ifndef _WIN32
    // Windows names cannot hold these characters, so only here is the tree extracted to check against.
    ASSERT_EQ(runCliWith({"-q", "extract", temp / "g.iso", temp / "out"}).code, 0);
    writeFile(temp / "sums", r.out);
    EXPECT_EQ(shellIn(temp / "out", "sha1sum --strict -c ../sums"), 0) << r.out;
#endif
}

TEST(CliHash, RefusesUnknownDigestsAndCorruptImages) {
    TempDir temp;
    MadeImage made = makeImage(hashTree());
    made.writeTo(temp / "g.iso");
    EXPECT_EQ(runCliWith({"hash", "--algo", "sha512", temp / "g.iso"}).code, 2);

    made.putU32(made.field("Media/big.bin", 4), 0x00FFFFFF); // data far past the end
    made.writeTo(temp / "bad.iso");
    CliResult r = runCliWith({"hash", temp / "bad.iso"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Corrupt image " + temp / "bad.iso"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Media/big.bin"), std::string::npos) << r.err;
}

} // namespace
} // namespace diskorra::test
