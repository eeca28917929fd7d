// The names the command line gives the digest algorithms, the same on every host.
#include "host/digest.hpp"

namespace diskorra {

std::optional<DigestAlgorithm> digestAlgorithmNamed(std::string_view name) {
    if (name == "crc32") return DigestAlgorithm::Crc32;
    if (name == "md5") return DigestAlgorithm::Md5;
    if (name == "sha1") return DigestAlgorithm::Sha1;
    if (name == "sha256") return DigestAlgorithm::Sha256;
    return std::nullopt;
}

} // namespace diskorra
