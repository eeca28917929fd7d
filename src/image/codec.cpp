#include "image/codec.hpp"

#include "image/image_error.hpp"

#include <vector>

namespace diskorra {
namespace {

[[noreturn]] void throwShortRead(const Stream& s) {
    const std::string at = " at byte " + std::to_string(s.position());
    // Short of the file's end, a short read is a failing disk, not a cut-off file.
    if (s.position() < s.size()) {
        std::string why = s.lastError();
        throw ImageError("Cannot read file " + s.path() + at + (why.empty() ? "" : ": " + why));
    }
    throw ImageError("Unexpected end of file " + s.path() + at);
}

[[noreturn]] void throwShortWrite(const Stream& s) {
    std::string why = s.lastError();
    throw ImageError("Cannot write to file " + s.path() + (why.empty() ? "" : ": " + why));
}

void readExact(Stream& s, void* buffer, std::size_t n) {
    if (s.read(buffer, n) != n) throwShortRead(s);
}

std::uint32_t readLE(Stream& s, std::size_t n) {
    unsigned char b[4] = {};
    readExact(s, b, n);
    std::uint32_t v = 0;
    for (std::size_t i = n; i-- > 0;) v = (v << 8) | b[i];
    return v;
}

void writeLE(Stream& s, std::uint32_t value, std::size_t n) {
    unsigned char b[4];
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(value >> (8 * i));
    writeBytes(s, b, n);
}

} // namespace

std::uint8_t readU8(Stream& s) { return static_cast<std::uint8_t>(readLE(s, 1)); }
std::uint16_t readU16(Stream& s) { return static_cast<std::uint16_t>(readLE(s, 2)); }
std::uint32_t readU32(Stream& s) { return readLE(s, 4); }

std::string readChars(Stream& s, std::size_t n) {
    std::string text(n, '\0');
    if (n > 0) readExact(s, text.data(), n);
    return text;
}

void writeBytes(Stream& s, const void* data, std::size_t count) {
    if (count > 0 && s.write(data, count) != count) throwShortWrite(s);
}

void writeU8(Stream& s, std::uint32_t value) { writeLE(s, value, 1); }
void writeU16(Stream& s, std::uint32_t value) { writeLE(s, value, 2); }
void writeU32(Stream& s, std::uint32_t value) { writeLE(s, value, 4); }

void writeU32Pair(Stream& s, std::uint32_t low, std::uint32_t high) {
    writeU32(s, low);
    writeU32(s, high);
}

void writeChars(Stream& s, std::string_view text) { writeBytes(s, text.data(), text.size()); }

void padTo(Stream& s, std::int64_t multiple, std::uint8_t fill) {
    std::int64_t rest = s.position() % multiple;
    if (rest == 0) return;
    std::vector<unsigned char> bytes(std::size_t(multiple - rest), fill);
    writeBytes(s, bytes.data(), bytes.size());
}

void skipAlign4(Stream& s) {
    std::int64_t rest = s.position() % 4;
    if (rest != 0) s.seek(s.position() + 4 - rest);
}

} // namespace diskorra
