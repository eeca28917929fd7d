// Fuzz target over the byte moves and the record codec. The input is both a
// script of calls (exact reads and writes on in-memory streams, padding, entry
// records and volume descriptors decoded and encoded again) checked against a
// plain little-endian reference, and an image whose descriptor readImageInfo
// must read back exactly or refuse with an ImageError.
#include "fuzz_image.hpp"
#include "memory_stream.hpp"

#include "extract/image_reader.hpp"
#include "host/file_stream.hpp"
#include "image/codec.hpp"
#include "image/format.hpp"
#include "image/image_error.hpp"
#include "image/records.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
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

// A read of n bytes at the stream's position: the bytes must match, or the
// read must throw because they run out.
void checkRead(fuzz::MemoryStream& in, std::size_t n) {
    const auto& bytes = in.bytes();
    std::int64_t at = in.position();
    bool fits = n == 0 || std::uint64_t(at) + n <= bytes.size();
    std::string got(n, '\0');
    try {
        readBytes(in, got.data(), n);
        if (!fits || (n > 0 && std::memcmp(got.data(), bytes.data() + at, n) != 0)) fail("readBytes", at);
        if (in.position() != at + std::int64_t(n)) fail("read position", at);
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

// An entry record from the script: decoded, then encoded again, it must give
// back its own bytes, followed by the fill up to a multiple of 4.
void checkEntryRecord(Script& script) {
    std::string header(kEntryHeaderSize, '\0');
    for (char& c : header) c = char(script.byte());
    tDIRENTRY e = decodeEntryHeader(reinterpret_cast<const unsigned char*>(header.data()));
    if (!e.FileName.empty()) fail("decoded a name from the header", 0);
    e.FileName.resize(e.FileNameLen);
    for (char& c : e.FileName) c = char(script.byte());
    std::uint8_t fill = script.byte();
    std::string record = encodeEntry(e, fill);
    std::string want = header + e.FileName;
    want.resize(std::size_t(entryRecordSize(e.FileName.size())), char(fill));
    if (record != want || want.size() % 4 != 0) fail("entry record round trip", 0);
}

// Bytes at a volume descriptor: found exactly when the magic and the root
// fields are there, and encoding what was found gives those bytes back.
void checkVolumeDescriptor(Script& script) {
    std::string bytes(script.byte() % 48, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = i < format::kMagic.size() && script.byte() % 8 != 0 ? format::kMagic[i] : char(script.byte());
    std::optional<XboxVolumeDescriptor> vd = decodeXboxVolumeDescriptor(bytes);
    bool complete = bytes.size() >= std::size_t(format::kVdFileTime) && bytes.compare(0, format::kMagic.size(), format::kMagic) == 0;
    if (vd.has_value() != complete) fail("volume descriptor found or missed", 0);
    if (!vd) return;
    SectorBytes sector = encodeXboxVolumeDescriptor(*vd);
    std::size_t compared = std::min(bytes.size(), std::size_t(format::kVdFileTime + 8));
    std::string again(reinterpret_cast<const char*>(sector.data()), compared);
    if (bytes.size() < std::size_t(format::kVdFileTime + 8)) again.resize(std::size_t(format::kVdFileTime));
    if (again != bytes.substr(0, again.size())) fail("volume descriptor round trip", 0);
}

void runCodecScript(const std::uint8_t* data, std::size_t size) {
    Script script(data, size);
    fuzz::MemoryStream in(std::vector<std::uint8_t>(data, data + size));
    std::size_t capacity = std::size_t(script.byte()) * 16;
    fuzz::MemoryStream out({}, capacity);
    for (int step = 0; step < 256 && !script.done(); ++step) {
        switch (script.byte() % 6) {
        case 0: checkRead(in, script.byte() % 9); break;
        case 1: {
            // Seeks stay near the data; one past the end and a bit beyond are worth reaching.
            std::int64_t to = std::int64_t(script.byte()) * 3 % std::int64_t(size + 8);
            in.seek(to);
            out.seek(std::min<std::int64_t>(to, std::int64_t(capacity) + 4));
            break;
        }
        case 2: {
            std::string text(script.byte(), '\0');
            for (char& c : text) c = char(script.byte());
            checkWrite(out, capacity, std::vector<std::uint8_t>(text.begin(), text.end()),
                       [&] { writeBytes(out, text.data(), text.size()); });
            break;
        }
        case 3: {
            static constexpr std::int64_t kMultiples[] = {1, 2, 4, 16, 2048};
            std::int64_t multiple = kMultiples[script.byte() % std::size(kMultiples)];
            std::uint8_t fill = script.byte();
            std::int64_t at = out.position();
            std::size_t pad = std::size_t((multiple - at % multiple) % multiple);
            checkWrite(out, capacity, std::vector<std::uint8_t>(pad, fill), [&] { padTo(out, multiple, fill); });
            break;
        }
        case 4: checkEntryRecord(script); break;
        case 5: checkVolumeDescriptor(script); break;
        }
    }
}

// readImageInfo must either refuse the image or report exactly its descriptor.
void checkImageInfo(const std::uint8_t* data, std::size_t size) {
    auto layout = fuzz::layoutOf(data, size);
    const std::string& image = fuzz::Workspace::instance().writeImage(layout);
    ImageInfo info;
    try {
        WalkedImage opened(image, fileStreamOpener());
        info = readImageInfo(opened);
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
