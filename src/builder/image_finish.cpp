// The second pass: volume descriptors and the link fix-up of every table.
#include "builder/image_finish.hpp"

#include "image/codec.hpp"
#include "image/format.hpp"
#include "image/image_error.hpp"
#include "image/records.hpp"

namespace diskorra {
namespace {

// Seeks to an absolute byte before writing, so callers need not care where an earlier write left
// the stream. A failed seek throws before any byte goes out.
void writeAt(Stream& image, std::int64_t position, const void* data, std::size_t count) {
    if (!image.seek(position)) throw ImageError("Cannot seek in file " + image.path());
    writeBytes(image, data, count);
}

} // namespace

// Counts whole sectors, dropping a partial last one: with 2048-byte sectors, 655360 bytes give
// 320. The limit is checked on the 64-bit value, because the cast would silently wrap a larger
// count.
static std::uint32_t volumeSpaceOf(std::int64_t imageSize, const std::string& path) {
    const std::int64_t volumeSpace = imageSize / format::kSectorSize;
    if (volumeSpace > format::kMaxSector) throw ImageError("Cannot write " + path + ": the image is too large");
    return std::uint32_t(volumeSpace);
}

std::vector<unsigned char> headerArea(std::uint32_t rootSize, std::uint64_t fileTime, std::int64_t imageSize) {
    // Ends where the root table's sector begins, past all three descriptors, so each copy below
    // stays inside the vector.
    std::vector<unsigned char> header(std::size_t(format::sectorOffset(format::kRootTableSector)), 0);
    const SectorBytes pvd = encodeIsoPrimaryDescriptor(volumeSpaceOf(imageSize, "the image"));
    std::copy(pvd.begin(), pvd.end(), header.begin() + format::kIsoPvdOffset);
    const SectorBytes terminator = encodeIsoTerminator();
    std::copy(terminator.begin(), terminator.end(), header.begin() + format::kIsoTerminatorOffset);
    const SectorBytes xbox = encodeXboxVolumeDescriptor({format::kRootTableSector, rootSize, fileTime});
    std::copy(xbox.begin(), xbox.end(), header.begin() + format::kVolumeDescriptorOffset);
    return header;
}

void writeDescriptors(Stream& image, std::uint32_t rootSize, std::uint64_t fileTime, std::int64_t imageSize) {
    // Worked out first, so that an image with too many sectors throws before any descriptor is
    // written.
    const std::uint32_t volumeSpace = volumeSpaceOf(imageSize, image.path());
    // Everything the descriptors do not name stays zero, so whole sectors are written.
    const SectorBytes xbox = encodeXboxVolumeDescriptor({format::kRootTableSector, rootSize, fileTime});
    writeAt(image, format::kVolumeDescriptorOffset, xbox.data(), xbox.size());
    const SectorBytes pvd = encodeIsoPrimaryDescriptor(volumeSpace);
    writeAt(image, format::kIsoPvdOffset, pvd.data(), pvd.size());
    const SectorBytes terminator = encodeIsoTerminator();
    writeAt(image, format::kIsoTerminatorOffset, terminator.data(), terminator.size());
}

tDIRENTRY entryRecord(const tFILE& e, const LayerTable& table) {
    tDIRENTRY record;
    // The scan refused tables whose entries a 16-bit link cannot reach.
    record.LeftOffset = e.Left;
    record.RightOffset = e.Right;
    // An empty file records sector 0 even when the plan gave it a place; a directory keeps its
    // sector whatever its size.
    record.StartSector = e.IsDir || e.Size > 0 ? e.StartSector : 0;
    // Size is 0 for a directory, so its table's size comes from the layer SubLayer names, whose
    // DirSize must be final by now.
    record.FileSize = e.IsDir ? table.Layers[e.SubLayer].DirSize : e.Size;
    record.FileAttribute = table.MarkReadOnly ? e.Attributes | format::kAttrReadOnly : e.Attributes;
    record.FileName = e.ImageName;
    return record;
}

void linkEntries(Stream& image, const LayerTable& table) {
    // Layers[0] is unused, so the layers run from 1 up to and including LayerCount.
    for (std::uint32_t L = 1; L <= table.LayerCount; ++L)
        for (const tFILE& e : table.Layers[L].Files) {
            // The whole record again: name and padding are the bytes the table already holds.
            const std::string bytes = encodeEntry(entryRecord(e, table));
            writeAt(image, e.EntryOffset, bytes.data(), bytes.size());
        }
}

} // namespace diskorra
