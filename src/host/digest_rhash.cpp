// Digests through librhash.
#include "host/digest.hpp"

#include "image/image_error.hpp"

#include <rhash.h>

#include <mutex>

namespace diskorra {
namespace {

// Each digest is a librhash context opened for a single algorithm id: update feeds it, finishHex
// closes it and prints the result. The id is kept because printing asks for it again.
unsigned rhashId(DigestAlgorithm algorithm) {
    switch (algorithm) {
    case DigestAlgorithm::Crc32: return RHASH_CRC32;
    case DigestAlgorithm::Md5: return RHASH_MD5;
    case DigestAlgorithm::Sha1: return RHASH_SHA1;
    case DigestAlgorithm::Sha256: return RHASH_SHA256;
    }
    return RHASH_SHA1;
}

class RhashDigest : public Digest {
public:
    explicit RhashDigest(unsigned id) : id_(id) {
        static std::once_flag initialised;
        // The library must be initialised before the first context is made; call_once also holds
        // back other threads until that is done.
        std::call_once(initialised, rhash_library_init);
        context_ = rhash_init(id);
        if (!context_) throw ImageError(ErrorKind::Host, "Cannot start a digest");
    }
    ~RhashDigest() override { rhash_free(context_); }
    RhashDigest(const RhashDigest&) = delete;
    RhashDigest& operator=(const RhashDigest&) = delete;

    void update(const void* data, std::size_t count) override { rhash_update(context_, data, count); }

    std::string finishHex() override {
        // With no result buffer given, the digest stays in the context, where rhash_print reads
        // it.
        rhash_final(context_, nullptr);
        char text[130];
        // The longest digest here, SHA-256, takes 64 characters.
        std::size_t length = rhash_print(text, context_, id_, RHPR_HEX);
        return std::string(text, length);
    }

private:
    unsigned id_;
    rhash context_ = nullptr;
};

} // namespace

std::unique_ptr<Digest> makeDigest(DigestAlgorithm algorithm) { return std::make_unique<RhashDigest>(rhashId(algorithm)); }

} // namespace diskorra
