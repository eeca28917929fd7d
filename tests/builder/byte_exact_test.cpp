// Images in the chain layout stay byte-exact with those earlier releases
// wrote: the digests below are of those releases' images of these trees.
// Attribute bytes come from the host (the owner's write permission on POSIX),
// hence the POSIX label.
#include "builder/create_iso.hpp"
#include "build_support.hpp"
#include "host/digest.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace diskorra::test {
namespace {

std::string sha1Of(const std::string& bytes) {
    std::unique_ptr<Digest> digest = makeDigest(DigestAlgorithm::Sha1);
    digest->update(bytes.data(), bytes.size());
    return digest->finishHex();
}

// Files of 0 bytes, below, at and past a sector and a copy chunk, and past
// the twenty chunks of a progress step; one that is zeros but for its end.
void sizes(const std::string& root) {
    for (std::size_t n : {0, 1, 2047, 2048, 2049, 16383, 16384, 16385, 20 * 16384, 20 * 16384 + 1, 65536})
        writeFile(root + "/s" + std::to_string(n), patterned(n, unsigned(n)));
    writeFile(root + "/zeros", std::string(300000, '\0') + "end");
    makeDirs(root + "/empty");
}

// Forty directories deep, with a file every eighth level.
void deep(const std::string& root) {
    std::string dir = root;
    for (int level = 0; level < 40; ++level) {
        dir += "/d";
        makeDirs(dir);
        if (level % 8 == 0) writeFile(dir + "/f" + std::to_string(level), patterned(100 + level, level));
    }
}

// A table over many sectors, entries straddling their boundaries; names in
// mixed case, with accents and of the longest length.
void manyNames(const std::string& root) {
    makeDirs(root + "/big");
    for (int i = 0; i < 600; ++i) writeFile(root + "/big/entry" + std::to_string(i) + ".dat", std::to_string(i));
    for (const char* name : {"b", "_x", "ab", "Z", "a", "C", ".hidden", "\xC3\xA9t\xC3\xA9", "~tilde", "A.B.C"})
        writeFile(root + "/" + name, name);
    writeFile(root + "/" + std::string(255, 'x'), "long");
}

TEST(PosixByteExactness, ChainImagesAreThoseOfEarlierReleases) {
    ScopedEnv epoch("SOURCE_DATE_EPOCH", "1000000000");
    const struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* sha1;
    } cases[] = {
        {"empty root", [](const std::string&) {}, "dde0ad2ae8294e0cda1ff0f04413090e0211d060"},
        {"sizes", sizes, "f6d4b7076234a873992845d7953cdb48bd4d38a8"},
        {"deep", deep, "e3f8dbdb87e9e62183a116e106e6994838373ea5"},
        {"many names", manyNames, "920a1702f96d5c1c289c049d00efa416f3f98d21"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        makeDirs(dir / "root");
        c.make(dir / "root");
        NullReportSink sink;
        createISO(dir / "out.iso", dir / "root", sink, fileStreamOpener(), TableLayout::Chain);
        EXPECT_EQ(sha1Of(readFile(dir / "out.iso")), c.sha1) << c.what;
    }
}

} // namespace
} // namespace diskorra::test
