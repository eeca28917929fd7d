/*
 * Turns a stream's short counts into ImageErrors, so callers have no result to check. padTo writes
 * through writeBytes, while endAt seeks and writes by itself.
 */
#include "image/codec.hpp"

#include "image/image_error.hpp"

#include <string>
#include <vector>

namespace diskorra {
namespace {

[[noreturn]] void throwShortRead(const Stream& s) {
    const std::string at = " at byte " + std::to_string(s.position());
    // Short of the file's end, a short read is a failing disk, not a cut-off file.
    if (s.position() < s.size()) {
        std::string why = s.lastError();
        throw ImageError(ErrorKind::Host, "Cannot read file " + s.path() + at + (why.empty() ? "" : ": " + why));
    }
    throw ImageError(ErrorKind::Corrupt, "Unexpected end of file " + s.path() + at);
}

[[noreturn]] void throwShortWrite(const Stream& s) {
    std::string why = s.lastError();
    throw ImageError(ErrorKind::Host, "Cannot write to file " + s.path() + (why.empty() ? "" : ": " + why));
}

} // namespace

void readBytes(Stream& s, void* buffer, std::size_t n) {
    // A count of 0 never reaches the stream, so it cannot fail.
    if (n > 0 && s.read(buffer, n) != n) throwShortRead(s);
}

void writeBytes(Stream& s, const void* data, std::size_t count) {
    if (count > 0 && s.write(data, count) != count) throwShortWrite(s);
}

void padTo(Stream& s, std::int64_t multiple, std::uint8_t fill) {
    // At position 2050 with a multiple of 2048, rest is 2 and 2046 fill bytes follow.
    std::int64_t rest = s.position() % multiple;
    if (rest == 0) return;
    std::vector<unsigned char> bytes(std::size_t(multiple - rest), fill);
    writeBytes(s, bytes.data(), bytes.size());
}

void endAt(Stream& s, std::int64_t length) {
    // A file already long enough is left alone, its position included. A length of 0 also ends
    // here, so length - 1 below is not negative.
    if (s.size() >= length) return;
    if (!s.seek(length - 1)) throw ImageError(ErrorKind::Host, "Cannot seek in file " + s.path());
    const unsigned char zero = 0;
    if (s.write(&zero, 1) != 1) throw ImageError(ErrorKind::Host, "Cannot write to file " + s.path(), s.lastError());
}

} // namespace diskorra
