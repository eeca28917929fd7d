#include "image/volume.hpp"

#include "image/format.hpp"
#include "image/image_error.hpp"
#include "image/records.hpp"

namespace diskorra {
namespace {

namespace fmt = format;

// Reads up to n bytes at position; returns what was there (shorter at the end of the file).
// A read that comes up short before the end of the file is a failing disk, not a short image.
std::string readAt(Stream& image, std::int64_t position, std::size_t n) {
    std::string bytes(n, '\0');
    if (!image.seek(position)) return {};
    bytes.resize(image.read(bytes.data(), n));
    if (bytes.size() < n && position + std::int64_t(bytes.size()) < image.size()) {
        std::string why = image.lastError();
        throw ImageError(ErrorKind::Host, "Cannot read image " + image.path() + (why.empty() ? "" : ": " + why));
    }
    return bytes;
}

std::optional<Volume> volumeAt(Stream& image, std::int64_t partition) {
    const std::int64_t vd = partition + fmt::kVolumeDescriptorOffset;
    // The fields the walk needs end with the creation time; nothing after it is read.
    const std::string bytes = readAt(image, vd, std::size_t(fmt::kVdFileTime + 8));
    if (bytes.substr(0, fmt::kMagic.size()) != fmt::kMagic) return std::nullopt;
    std::optional<XboxVolumeDescriptor> d = decodeXboxVolumeDescriptor(bytes);
    if (!d)
        throw ImageError(ErrorKind::Corrupt, "Corrupt image " + image.path() + ": it ends inside the volume descriptor at byte " +
                         std::to_string(vd));
    Volume v;
    v.partitionOffset = partition;
    v.magic = std::string(fmt::kMagic);
    v.rootSector = d->rootSector;
    v.rootSize = d->rootSize;
    // Extraction does not need the creation time, so an image cut off before it still extracts.
    v.fileTime = d->fileTime;
    v.imageSize = image.size();
    return v;
}

} // namespace

std::optional<Volume> findVolume(Stream& image) {
    if (auto v = volumeAt(image, 0)) return v;
    for (std::int64_t partition : fmt::kGamePartitionOffsets)
        if (auto v = volumeAt(image, partition)) return v;
    return std::nullopt;
}

} // namespace diskorra
