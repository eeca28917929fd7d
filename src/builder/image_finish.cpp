// The second pass: volume descriptors and the link fix-up of every table.
#include "builder/image_finish.hpp"

#include "image/codec.hpp"
#include "image/format.hpp"
#include "image/image_error.hpp"
#include "image/records.hpp"

namespace diskorra {
namespace {

void writeAt(Stream& image, std::int64_t position, const void* data, std::size_t count) {
    if (!image.seek(position)) throw ImageError("Cannot seek in file " + image.path());
    writeBytes(image, data, count);
}

} // namespace

void writeDescriptors(Stream& image, std::uint32_t rootSize, std::uint64_t fileTime, std::int64_t imageSize) {
    const std::int64_t volumeSpace = imageSize / format::kSectorSize;
    if (volumeSpace > format::kMaxSector) throw ImageError("Cannot write " + image.path() + ": the image is too large");
    // Everything the descriptors do not name stays zero, so whole sectors are written.
    const SectorBytes xbox = encodeXboxVolumeDescriptor({format::kRootTableSector, rootSize, fileTime});
    writeAt(image, format::kVolumeDescriptorOffset, xbox.data(), xbox.size());
    const SectorBytes pvd = encodeIsoPrimaryDescriptor(std::uint32_t(volumeSpace));
    writeAt(image, format::kIsoPvdOffset, pvd.data(), pvd.size());
    const SectorBytes terminator = encodeIsoTerminator();
    writeAt(image, format::kIsoTerminatorOffset, terminator.data(), terminator.size());
}

void linkEntries(Stream& image, const LayerTable& table) {
    for (std::uint32_t L = 1; L <= table.LayerCount; ++L) {
        const tLayer& layer = table.Layers[L];
        if (layer.Files.empty()) continue;
        const std::int64_t tableStart = layer.Files.front().EntryOffset;
        for (std::size_t k = 0; k < layer.Count(); ++k) {
            const tFILE& e = layer.Files[k];
            // The scan refused tables whose entries a 16-bit link cannot reach.
            tDIRENTRY record;
            record.RightOffset =
                k + 1 < layer.Count() ? std::uint32_t((layer.Files[k + 1].EntryOffset - tableStart) / 4) : 0;
            record.StartSector = e.IsDir || e.Size > 0 ? e.StartSector : 0;
            record.FileSize = e.IsDir ? table.Layers[e.SubLayer].DirSize : e.Size;
            record.FileAttribute = e.Attributes | format::kAttrReadOnly;
            record.FileName = e.ImageName;
            // The whole record again: name and padding are the bytes the table already holds.
            const std::string bytes = encodeEntry(record);
            writeAt(image, e.EntryOffset, bytes.data(), bytes.size());
        }
    }
}

} // namespace diskorra
