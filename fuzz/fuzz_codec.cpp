// Fuzz target over the byte codec and the volume descriptor. The input is both
// a script of codec calls, run against in-memory streams and checked against a
// plain little-endian reference, and an image whose descriptor readImageInfo
// must read back exactly or refuse with an ImageError.
#include "fuzz_image.hpp"
#include "memory_stream.hpp"

#include "extract/image_reader.hpp"
#include "image/codec.hpp"
#include "image/format.hpp"
#include "image/image_error.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace diskorra;

[[noreturn]] void fail(const char* what, std::int64_t at) {
    std::fprintf(stderr, "codec mismatch: %s at %lld\n", what, static_cast<long long>(at));
    std::abort();
}

// Consumes the script; runs dry as zeros.
class Script {
public:
    Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(byte()) << (8 * i);
        return v;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

std::uint64_t decodeLE(const std::vector<std::uint8_t>& bytes, std::size_t at, int width) {
    std::uint64_t v = 0;
    for (int i = 0; i < width; ++i) v |= std::uint64_t(bytes[at + i]) << (8 * i);
    return v;
}

// A read of width bytes (0 = readChars of n) at the stream's position: the
// value must match the bytes, or the read must throw because they run out.
void checkRead(fuzz::MemoryStream& in, int width, std::size_t n) {
    const auto& bytes = in.bytes();
    std::int64_t at = in.position();
    std::size_t want = width > 0 ? std::size_t(width) : n;
    bool fits = want == 0 || std::uint64_t(at) + want <= bytes.size();
    try {
        if (width == 0) {
            std::string text = readChars(in, n);
            if (!fits || text.size() != n || std::memcmp(text.data(), bytes.data() + at, n) != 0) fail("readChars", at);
        } else {
            std::uint64_t v = width == 1 ? readU8(in) : width == 2 ? readU16(in) : readU32(in);
            if (!fits || v != decodeLE(bytes, std::size_t(at), width)) fail("read", at);
        }
        if (in.position() != at + std::int64_t(want)) fail("read position", at);
    } catch (const ImageError&) {
        if (fits) fail("read threw", at);
    }
}

// Runs one write and checks what landed against the expected bytes; a write
// may throw only when the stream's capacity cuts it short.
template <typename Write>
void checkWrite(fuzz::MemoryStream& out, std::size_t capacity, const std::vector<std::uint8_t>& expected, Write write) {
    std::int64_t at = out.position();
    bool fits = expected.empty() || std::uint64_t(at) + expected.size() <= capacity;
    try {
        write();
        if (!fits) fail("write did not throw", at);
        if (out.position() != at + std::int64_t(expected.size())) fail("write position", at);
        if (!expected.empty() && std::memcmp(out.bytes().data() + at, expected.data(), expected.size()) != 0)
            fail("written bytes", at);
    } catch (const ImageError&) {
        if (fits) fail("write threw", at);
    }
}

std::vector<std::uint8_t> encodeLE(std::uint64_t v, int width) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < width; ++i) bytes.push_back(std::uint8_t(v >> (8 * i)));
    return bytes;
}

void runCodecScript(const std::uint8_t* data, std::size_t size) {
    Script script(data, size);
    fuzz::MemoryStream in(std::vector<std::uint8_t>(data, data + size));
    std::size_t capacity = std::size_t(script.byte()) * 16;
    fuzz::MemoryStream out({}, capacity);
    for (int step = 0; step < 256 && !script.done(); ++step) {
        switch (script.byte() % 12) {
        case 0: checkRead(in, 1, 0); break;
        case 1: checkRead(in, 2, 0); break;
        case 2: checkRead(in, 4, 0); break;
        case 3: checkRead(in, 0, script.byte()); break;
        case 4: {
            std::int64_t at = in.position();
            skipAlign4(in);
            if (in.position() != (at + 3) / 4 * 4) fail("skipAlign4", at);
            break;
        }
        case 5: {
            // Seeks stay near the data; one past the end and a bit beyond are worth reaching.
            std::int64_t to = std::int64_t(script.byte()) * 3 % std::int64_t(size + 8);
            in.seek(to);
            out.seek(std::min<std::int64_t>(to, std::int64_t(capacity) + 4));
            break;
        }
        case 6: {
            std::uint32_t v = script.u32();
            checkWrite(out, capacity, encodeLE(v, 1), [&] { writeU8(out, v); });
            break;
        }
        case 7: {
            std::uint32_t v = script.u32();
            checkWrite(out, capacity, encodeLE(v, 2), [&] { writeU16(out, v); });
            break;
        }
        case 8: {
            std::uint32_t v = script.u32();
            checkWrite(out, capacity, encodeLE(v, 4), [&] { writeU32(out, v); });
            break;
        }
        case 9: {
            std::uint32_t low = script.u32(), high = script.u32();
            checkWrite(out, capacity, encodeLE((std::uint64_t(high) << 32) | low, 8), [&] { writeU32Pair(out, low, high); });
            break;
        }
        case 10: {
            std::string text(script.byte(), '\0');
            for (char& c : text) c = char(script.byte());
            checkWrite(out, capacity, std::vector<std::uint8_t>(text.begin(), text.end()), [&] { writeChars(out, text); });
            break;
        }
        case 11: {
            static constexpr std::int64_t kMultiples[] = {1, 2, 4, 16, 2048};
            std::int64_t multiple = kMultiples[script.byte() % std::size(kMultiples)];
            std::uint8_t fill = script.byte();
            std::int64_t at = out.position();
            std::size_t pad = std::size_t((multiple - at % multiple) % multiple);
            checkWrite(out, capacity, std::vector<std::uint8_t>(pad, fill), [&] { padTo(out, multiple, fill); });
            break;
        }
        }
    }
}

// readImageInfo must either refuse the image or report exactly its descriptor.
void checkImageInfo(const std::uint8_t* data, std::size_t size) {
    auto layout = fuzz::layoutOf(data, size);
    const std::string& image = fuzz::Workspace::instance().writeImage(layout);
    ImageInfo info;
    try {
        info = readImageInfo(image);
    } catch (const ImageError&) {
        return;
    }
    const auto* body = layout.body;
    bool magic = layout.bodySize >= std::size_t(format::kMagicSize) &&
                 std::memcmp(body, format::kMagic.data(), format::kMagic.size()) == 0;
    if (!magic || layout.bodySize < std::size_t(format::kVdFileTime)) fail("descriptor accepted without magic or fields", 0);
    std::vector<std::uint8_t> vd(body, body + layout.bodySize);
    if (info.partitionOffset != layout.partitionOffset) fail("partition offset", 0);
    if (info.rootSector != decodeLE(vd, format::kVdRootSector, 4)) fail("root sector", format::kVdRootSector);
    if (info.rootSize != decodeLE(vd, format::kVdRootSize, 4)) fail("root size", format::kVdRootSize);
    if (layout.bodySize >= std::size_t(format::kVdFileTime + 8) && info.fileTime != decodeLE(vd, format::kVdFileTime, 8))
        fail("file time", format::kVdFileTime);
    std::int64_t fileSize = layout.partitionOffset + format::kVolumeDescriptorOffset + std::int64_t(layout.bodySize);
    if (info.imageSize != fileSize) fail("image size", 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    runCodecScript(data, size);
    checkImageInfo(data, size);
    return 0;
}
