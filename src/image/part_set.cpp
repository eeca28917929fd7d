/*
 * Serves reads from one part at a time through its stream and builds the errors that container
 * readers throw. readExact goes through read, so a failing disk surfaces as a Host error and only
 * a part that really ends early becomes Corrupt. The part index is not checked and must be below
 * count().
 */
#include "image/part_set.hpp"

#include "image/image_error.hpp"

namespace diskorra {

PartSet::PartSet(std::string openedPath, std::vector<Part> parts, bool numbered)
    : path_(std::move(openedPath)), parts_(std::move(parts)), numbered_(numbered) {}

std::int64_t PartSet::storedSize() const {
    std::int64_t total = 0;
    for (const Part& p : parts_) total += p.size;
    return total;
}

std::size_t PartSet::read(std::size_t i, std::int64_t offset, void* buffer, std::size_t n) {
    Part& p = parts_[i];
    // An offset outside the part gives 0 bytes without touching the stream.
    if (offset < 0 || offset >= p.size || n == 0) return 0;
    std::int64_t available = p.size - offset;
    // With a size of 5000, offset 4096 and n 2048, only 904 bytes are wanted, so a read cut by the
    // part's end is no error.
    std::size_t want = available < std::int64_t(n) ? std::size_t(available) : n;
    std::size_t got = p.stream->seek(offset) ? p.stream->read(buffer, want) : 0;
    if (got != want) {
        // The part's size was known when it was opened: falling short of it is a failing read.
        std::string why = p.stream->lastError();
        throw ImageError(ErrorKind::Host, "Cannot read file " + p.path + " at byte " + std::to_string(offset + std::int64_t(got)) +
                         (why.empty() ? "" : ": " + why));
    }
    return got;
}

void PartSet::readExact(std::size_t i, std::int64_t offset, void* buffer, std::size_t n, const std::string& what) {
    if (read(i, offset, buffer, n) != n) corrupt(inPart(i) + "the file ends inside " + what);
}

void PartSet::corrupt(const std::string& what) const { throw ImageError(ErrorKind::Corrupt, "Corrupt image " + path_ + ": " + what); }

std::string PartSet::inPart(std::size_t i) const { return parts_.size() > 1 ? parts_[i].path + ": " : std::string(); }

} // namespace diskorra
