// Message digests of file data, computed by the host's digest library.
// Callers see only this interface, so each platform backs it with its own.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace diskorra {

enum class DigestAlgorithm { Crc32, Md5, Sha1, Sha256 };

// "crc32", "md5", "sha1" or "sha256"; nullopt for any other name.
std::optional<DigestAlgorithm> digestAlgorithmNamed(std::string_view name);

class Digest {
public:
    virtual ~Digest() = default;
    virtual void update(const void* data, std::size_t count) = 0;
    // The digest of everything given, as lower-case hex (CRC32 as 8 digits,
    // most significant first); call once, after the last update.
    virtual std::string finishHex() = 0;
};

std::unique_ptr<Digest> makeDigest(DigestAlgorithm algorithm);

} // namespace diskorra
