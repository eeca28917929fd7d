// Digests: the published check values of each algorithm, data fed in pieces,
// and the names the command line accepts.
#include "host/digest.hpp"

#include <gtest/gtest.h>

namespace diskorra {
namespace {

TEST(Digest, GivesThePublishedCheckValues) {
    const struct {
        DigestAlgorithm algorithm;
        std::string data;
        const char* hex;
    } cases[] = {
        {DigestAlgorithm::Crc32, "123456789", "cbf43926"},
        {DigestAlgorithm::Crc32, "", "00000000"},
        {DigestAlgorithm::Md5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {DigestAlgorithm::Md5, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {DigestAlgorithm::Sha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {DigestAlgorithm::Sha1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {DigestAlgorithm::Sha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {DigestAlgorithm::Sha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Digest> digest = makeDigest(c.algorithm);
        // The rows with empty data make this a call of size 0, which must leave the digest in its
        // starting state, so finishHex returns the check value of no input at all.
        digest->update(c.data.data(), c.data.size());
        EXPECT_EQ(digest->finishHex(), c.hex) << c.data;
    }
}

TEST(Digest, DataInPiecesGivesTheDigestOfTheWhole) {
    std::string data(100'000, '\0');
    // The i / 97 term shifts the pattern by one every 97 bytes, so it does not simply repeat every
    // 256 bytes as i * 31 alone would once cut to a char. A piece that is skipped, repeated or
    // hashed out of order therefore changes the data the digest sees.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + i / 97);
    for (DigestAlgorithm algorithm : {DigestAlgorithm::Crc32, DigestAlgorithm::Md5, DigestAlgorithm::Sha1, DigestAlgorithm::Sha256}) {
        std::unique_ptr<Digest> whole = makeDigest(algorithm);
        whole->update(data.data(), data.size());
        std::unique_ptr<Digest> pieces = makeDigest(algorithm);
        // The offset advances by the old step before the step grows. Pieces of 1, 4, 13, 40, 121
        // bytes and so on start at 0, 1, 5, 18, 58, 179, falling both below and above the 64-byte
        // blocks of MD5, SHA-1 and SHA-256. The last piece starts at 44281 with a step of 88573,
        // and std::min cuts it to the 55719 bytes left.
        for (std::size_t at = 0, step = 1; at < data.size(); at += step, step = step * 3 + 1)
            pieces->update(data.data() + at, std::min(step, data.size() - at));
        EXPECT_EQ(pieces->finishHex(), whole->finishHex());
    }
}

TEST(Digest, NamesOfAlgorithms) {
    EXPECT_EQ(digestAlgorithmNamed("crc32"), DigestAlgorithm::Crc32);
    EXPECT_EQ(digestAlgorithmNamed("md5"), DigestAlgorithm::Md5);
    EXPECT_EQ(digestAlgorithmNamed("sha1"), DigestAlgorithm::Sha1);
    EXPECT_EQ(digestAlgorithmNamed("sha256"), DigestAlgorithm::Sha256);
    // Names match exactly: another case, an added hyphen, an unlisted algorithm and the empty name
    // all give a result that tests false.
    for (const char* unknown : {"", "SHA1", "sha-1", "sha512"}) EXPECT_FALSE(digestAlgorithmNamed(unknown)) << unknown;
}

} // namespace
} // namespace diskorra
