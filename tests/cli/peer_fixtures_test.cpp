// Images and containers written by the tools users' files come from (see
// tests/fixtures/peers/README.md): each decodes sector for sector to its
// folder's source.iso, and every reading verb finds the tree of its SHA1SUMS.
#include "cli_run.hpp"
#include "host/digest.hpp"
#include "host/file_stream.hpp"
#include "image/sector_source.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>

namespace diskorra::test {
namespace {

namespace stdfs = std::filesystem;

struct PeerFile {
    const char* folder;
    const char* file;
    bool decodesToSource; // a container of source.iso, not an image of the tree of its own
};

const PeerFile kPeerFiles[] = {
    {"edge", "source.iso", true},
    {"edge", "stellar.1.cso", true},
    {"edge", "stellar-split.1.cso", true},
    {"edge", "fork.1.cso", true},
    {"edge", "fork.1.cci", true},
    {"edge", "libcci.cci", true},
    {"edge", "libcci-split.1.cci", true},
    {"tree", "source.iso", true},
    {"tree", "avl.iso", false},
    {"tree", "stellar.1.cso", true},
    {"tree", "fork.1.cso", true},
    {"tree", "fork.1.cci", true},
    {"tree", "libcci.cci", true},
    {"tree", "libcci-split.1.cci", true},
};

void PrintTo(const PeerFile& p, std::ostream* os) { *os << p.folder << "/" << p.file; }

std::string fixture(const PeerFile& p, const std::string& name) {
    return std::string(DISKORRA_PEER_FIXTURES) + "/" + p.folder + "/" + name;
}

std::set<std::string> lines(const std::string& text) {
    std::set<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) found.insert(line);
    return found;
}

std::string sha1(const std::string& bytes) {
    std::unique_ptr<Digest> digest = makeDigest(DigestAlgorithm::Sha1);
    digest->update(bytes.data(), bytes.size());
    return digest->finishHex();
}

// "DIGEST  PATH" for every file below root, as sha1sum prints them.
std::set<std::string> treeSums(const std::string& root) {
    std::set<std::string> sums;
    for (const auto& entry : stdfs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            sums.insert(sha1(readFile(entry.path().string())) + "  " +
                        entry.path().lexically_relative(root).generic_string());
    return sums;
}

class PeerFixture : public ::testing::TestWithParam<PeerFile> {};

TEST_P(PeerFixture, DecodesToTheSourceImage) {
    const PeerFile& p = GetParam();
    if (!p.decodesToSource) GTEST_SKIP() << p.file << " is an image of its own, not a container of source.iso";
    // Read first: an opened source holds its files (exclusively, on Windows).
    const std::string expected = readFile(fixture(p, "source.iso"));
    std::unique_ptr<SectorSource> source = openSectorSource(fixture(p, p.file), fileStreamOpener());
    ASSERT_EQ(source->size(), std::int64_t(expected.size()));
    std::string decoded(expected.size(), '\0');
    ASSERT_EQ(source->readAt(0, decoded.data(), decoded.size()), decoded.size());
    // Sector by sector, so a failure names the first sector that differs.
    for (std::size_t at = 0; at < expected.size(); at += 2048)
        ASSERT_EQ(decoded.compare(at, 2048, expected, at, 2048), 0) << "sector " << at / 2048;
}

TEST_P(PeerFixture, EveryReadingVerbFindsTheTreeOfItsSums) {
    const PeerFile& p = GetParam();
    const std::set<std::string> sums = lines(readFile(fixture(p, "SHA1SUMS")));
    TempDir temp;

    CliResult extract = runCliWith({"extract", fixture(p, p.file), temp / "out"});
    ASSERT_EQ(extract.code, 0) << extract.err;
    EXPECT_EQ(treeSums(temp / "out"), sums);

    CliResult verify = runCliWith({"verify", fixture(p, p.file)});
    ASSERT_EQ(verify.code, 0) << verify.err;
    EXPECT_EQ(verify.out.rfind("OK: " + std::to_string(sums.size()) + " files, ", 0), 0u) << verify.out;
    EXPECT_EQ(verify.err, "");

    CliResult hash = runCliWith({"hash", "--algo", "sha1", fixture(p, p.file)});
    ASSERT_EQ(hash.code, 0) << hash.err;
    EXPECT_EQ(lines(hash.out), sums);

    // Converted back to a plain image in the layout source.iso was built with,
    // it is source.iso again, byte for byte.
    CliResult convert = runCliWith({"convert", fixture(p, p.file), "--to", "iso", "--layout", "chain", "-o",
                                    temp / "converted.iso"});
    ASSERT_EQ(convert.code, 0) << convert.err;
    CliResult converted = runCliWith({"hash", "--algo", "sha1", temp / "converted.iso"});
    EXPECT_EQ(lines(converted.out), sums);
    if (p.decodesToSource) {
        EXPECT_TRUE(readFile(temp / "converted.iso") == readFile(fixture(p, "source.iso")));
    }
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerFixture, ::testing::ValuesIn(kPeerFiles), [](const auto& info) {
    std::string name = std::string(info.param.folder) + "_" + info.param.file;
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

} // namespace
} // namespace diskorra::test
