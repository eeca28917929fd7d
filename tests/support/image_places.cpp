/*
 * Walks an image from its volume descriptor and maps each path to a sector and size. readTable
 * notes a table and starts at its first entry; readEntry follows the links within that table and
 * calls readTable again for a subdirectory, all filling one map.
 */
#include "support/image_places.hpp"

#include "support/bytes.hpp"

#include <stdexcept>

namespace diskorra::test {
namespace {

constexpr std::int64_t kSector = 2048;

class PlaceReader {
public:
    explicit PlaceReader(const std::string& image) : image_(image) {}

    std::map<std::string, Place> run() {
        // The volume descriptor at 0x10000: root sector at +20, its size at +24.
        readTable("", le32(image_, 0x10000 + 20), le32(image_, 0x10000 + 24));
        return places_;
    }

private:
    void readTable(const std::string& dir, std::uint32_t sector, std::uint32_t size) {
        // Noted before the size is looked at, so an empty directory is in the result as well.
        places_[dir] = {sector, size, true};
        if (size == 0) return;
        // Computed in 64 bits, as a sector number times 2048 can exceed 32.
        if ((std::int64_t(sector) * kSector + size) > std::int64_t(image_.size()))
            throw std::runtime_error("image_places: table of \"" + dir + "\" past the image");
        readEntry(dir, std::int64_t(sector) * kSector, size, 0, 0);
    }

    // Entry at offset, then its left and right subtrees (a chain is a right-leaning tree).
    void readEntry(const std::string& dir, std::int64_t table, std::uint32_t size, std::int64_t offset, int depth) {
        // The 14 bytes before the name must fit in the table. The depth limit ends a loop of
        // links, and also refuses a chain of more than 4097 entries.
        if (depth > 4096 || offset + 14 > size) throw std::runtime_error("image_places: bad link in \"" + dir + "\"");
        const std::int64_t at = table + offset;
        const std::uint16_t left = le16(image_, at), right = le16(image_, at + 2);
        // This makes a table of pure fill read as an empty directory.
        if (left == 0xFFFF) return; // fill
        const std::uint32_t start = le32(image_, at + 4), length = le32(image_, at + 8);
        const auto attributes = static_cast<unsigned char>(image_[std::size_t(at + 12)]);
        const auto nameLength = static_cast<unsigned char>(image_[std::size_t(at + 13)]);
        const std::string name = image_.substr(std::size_t(at + 14), nameLength);
        const std::string path = dir.empty() ? name : dir + "/" + name;
        if (attributes & 0x10)
            readTable(path, start, length);
        else
            places_[path] = {start, length, false};
        if (left != 0) readEntry(dir, table, size, std::int64_t(left) * 4, depth + 1);
        if (right != 0) readEntry(dir, table, size, std::int64_t(right) * 4, depth + 1);
    }

    // Only a reference, so the image must outlive the reader.
    const std::string& image_;
    std::map<std::string, Place> places_;
};

} // namespace

std::map<std::string, Place> placesOf(const std::string& image) { return PlaceReader(image).run(); }

// Size 2049 gives 2 sectors and size 0 gives none; widening first keeps sizes near 4 GiB from
// wrapping.
std::int64_t sectorsOf(const Place& place) { return (std::int64_t(place.size) + kSector - 1) / kSector; }

} // namespace diskorra::test
