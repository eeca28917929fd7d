// Digests on Windows: MD5 and the SHAs through the system's bcrypt, CRC-32,
// which bcrypt does not offer, through zlib.
#include "host/digest.hpp"

#include "image/image_error.hpp"

#include <windows.h>

#include <bcrypt.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

namespace diskorra {
namespace {

// Turns bytes fed in pieces into a hex digest, through one of two classes behind the Digest
// interface. makeDigest sends CRC-32 to zlib and the rest to a bcrypt hash created from a Provider
// that providerFor keeps for the whole process. Each digest object holds its own running state, so
// several can share a provider. Both classes cut their input to what a 32-bit count can hold, and
// both end in hexOf. A bcrypt call that fails ends in failed, which throws ImageError.
std::string hexOf(const unsigned char* bytes, std::size_t count) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        // High half first: 0xA7 becomes "a7", and a byte below 16 keeps its leading zero.
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 0x0F];
    }
    return hex;
}

[[noreturn]] void failed(const char* what, NTSTATUS status) {
    // "0x", eight digits and the terminator take 11 of the 16 characters.
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
    throw ImageError(ErrorKind::Host, std::string(what) + " (status " + code + ")");
}

// One provider per algorithm for the whole run: opening one loads the provider, which costs more than a hash.
class Provider {
public:
    explicit Provider(LPCWSTR algorithm) {
        if (NTSTATUS status = ::BCryptOpenAlgorithmProvider(&handle_, algorithm, nullptr, 0); !BCRYPT_SUCCESS(status))
            failed("Cannot start a digest", status);
        ULONG length = 0, written = 0;
        if (NTSTATUS status = ::BCryptGetProperty(handle_, BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&length),
                                                  sizeof length, &written, 0);
            !BCRYPT_SUCCESS(status)) {
            ::BCryptCloseAlgorithmProvider(handle_, 0);
            // The destructor does not run for an object whose constructor throws, so the handle
            // has to be closed before this call.
            failed("Cannot start a digest", status);
        }
        length_ = length;
    }
    ~Provider() { ::BCryptCloseAlgorithmProvider(handle_, 0); }
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;

    BCRYPT_ALG_HANDLE handle() const { return handle_; }
    ULONG hashLength() const { return length_; }

private:
    BCRYPT_ALG_HANDLE handle_ = nullptr;
    ULONG length_ = 0;
};

// Each provider is opened on the first request for its algorithm. Initialisation of a local static
// is thread-safe, and one that throws is tried again on the next call.
const Provider& providerFor(DigestAlgorithm algorithm) {
    switch (algorithm) {
    case DigestAlgorithm::Md5: {
        static const Provider md5(BCRYPT_MD5_ALGORITHM);
        return md5;
    }
    case DigestAlgorithm::Sha1: {
        static const Provider sha1(BCRYPT_SHA1_ALGORITHM);
        return sha1;
    }
    case DigestAlgorithm::Sha256:
    case DigestAlgorithm::Crc32: break;
    }
    // SHA-256 arrives here by the break above. Crc32 is listed only to complete the switch, since
    // makeDigest handles it before asking for a provider.
    static const Provider sha256(BCRYPT_SHA256_ALGORITHM);
    return sha256;
}

class BcryptDigest : public Digest {
public:
    // The provider must outlive the hash made from it; those from providerFor are statics and do.
    explicit BcryptDigest(const Provider& provider) : length_(provider.hashLength()) {
        // No object buffer given: the system keeps the hash's state itself.
        if (NTSTATUS status = ::BCryptCreateHash(provider.handle(), &hash_, nullptr, 0, nullptr, 0, 0);
            !BCRYPT_SUCCESS(status))
            failed("Cannot start a digest", status);
    }
    ~BcryptDigest() override { ::BCryptDestroyHash(hash_); }
    BcryptDigest(const BcryptDigest&) = delete;
    BcryptDigest& operator=(const BcryptDigest&) = delete;

    void update(const void* data, std::size_t count) override {
        // BCryptHashData takes a non-const pointer but only reads the data.
        auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
        while (count > 0) {
            // ULONG is 32 bits while count may be 64: 5 GiB goes as 4294967295 bytes, then
            // 1073741825. A count of 0 makes no call.
            const ULONG piece = ULONG(std::min<std::size_t>(count, std::numeric_limits<ULONG>::max()));
            if (NTSTATUS status = ::BCryptHashData(hash_, bytes, piece, 0); !BCRYPT_SUCCESS(status))
                failed("A digest failed", status);
            bytes += piece;
            count -= piece;
        }
    }

    std::string finishHex() override {
        std::vector<unsigned char> value(length_);
        // The output size must equal the algorithm's hash length exactly. Finishing also closes
        // the hash to further data.
        if (NTSTATUS status = ::BCryptFinishHash(hash_, value.data(), length_, 0); !BCRYPT_SUCCESS(status))
            failed("A digest failed", status);
        return hexOf(value.data(), value.size());
    }

private:
    BCRYPT_HASH_HANDLE hash_ = nullptr;
    ULONG length_;
};

class Crc32Digest : public Digest {
public:
    void update(const void* data, std::size_t count) override {
        auto* bytes = static_cast<const Bytef*>(data);
        while (count > 0) {
            const uInt piece = uInt(std::min<std::size_t>(count, std::numeric_limits<uInt>::max()));
            crc_ = ::crc32(crc_, bytes, piece);
            bytes += piece;
            count -= piece;
        }
    }

    std::string finishHex() override {
        const auto value = static_cast<std::uint32_t>(crc_);
        // Split by shifts, so the order does not depend on the host's: 0x0000ABCD gives 00 00 AB
        // CD and prints as "0000abcd".
        const unsigned char bytes[] = {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                                       static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
        return hexOf(bytes, sizeof bytes);
    }

private:
    // With a null buffer zlib returns the starting value for a checksum.
    uLong crc_ = ::crc32(0, nullptr, 0);
};

} // namespace

std::unique_ptr<Digest> makeDigest(DigestAlgorithm algorithm) {
    if (algorithm == DigestAlgorithm::Crc32) return std::make_unique<Crc32Digest>();
    return std::make_unique<BcryptDigest>(providerFor(algorithm));
}

} // namespace diskorra
