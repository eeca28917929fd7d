// The second pass: volume descriptors and the link fix-up of every table.
#include "builder/image_finish.hpp"

#include "image/codec.hpp"
#include "image/format.hpp"
#include "image/image_error.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace diskorra {
namespace {

using Sector = std::array<unsigned char, format::kSectorSize>;

void putLE(unsigned char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

void putBE(unsigned char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * (3 - i)));
}

void writeAt(Stream& image, std::int64_t position, const void* data, std::size_t count) {
    if (!image.seek(position)) throw ImageError("Cannot seek in file " + image.path());
    writeBytes(image, data, count);
}

// Everything the descriptors do not name stays zero, so whole sectors are written.
Sector xboxVolumeDescriptor(std::uint32_t rootSize, std::uint64_t fileTime) {
    Sector s{};
    std::memcpy(s.data(), format::kMagic.data(), format::kMagicSize);
    putLE(s.data() + format::kVdRootSector, format::kRootTableSector);
    putLE(s.data() + format::kVdRootSize, rootSize);
    putLE(s.data() + format::kVdFileTime, std::uint32_t(fileTime));
    putLE(s.data() + format::kVdFileTime + 4, std::uint32_t(fileTime >> 32));
    std::memcpy(s.data() + format::kVdTrailingMagic, format::kMagic.data(), format::kMagicSize);
    return s;
}

Sector isoPrimaryVolumeDescriptor(std::uint32_t volumeSpace) {
    Sector s{};
    std::memcpy(s.data(), format::kIsoPvdHeader, sizeof format::kIsoPvdHeader);
    putLE(s.data() + format::kIsoVolumeSpaceLE, volumeSpace);
    putBE(s.data() + format::kIsoVolumeSpaceBE, volumeSpace);
    std::memcpy(s.data() + format::kIsoSetAndBlockSize, format::kIsoSetAndBlockSizeBytes,
                sizeof format::kIsoSetAndBlockSizeBytes);
    std::fill_n(s.data() + format::kIsoIdentifiers, format::kIsoIdentifiersLength, ' ');
    for (int i = 0; i < format::kIsoDateCount; ++i)
        std::fill_n(s.data() + format::kIsoDates + 17 * i, 16, '0'); // sixteen "0", then the zero byte
    s[format::kIsoFileStructureVersion] = 1;
    return s;
}

} // namespace

void writeDescriptors(Stream& image, std::uint32_t rootSize, std::uint64_t fileTime, std::int64_t imageSize) {
    const std::int64_t volumeSpace = imageSize / format::kSectorSize;
    if (volumeSpace > format::kMaxSector) throw ImageError("Cannot write " + image.path() + ": the image is too large");
    const Sector xbox = xboxVolumeDescriptor(rootSize, fileTime);
    writeAt(image, format::kVolumeDescriptorOffset, xbox.data(), xbox.size());
    const Sector pvd = isoPrimaryVolumeDescriptor(std::uint32_t(volumeSpace));
    writeAt(image, format::kIsoPvdOffset, pvd.data(), pvd.size());
    writeAt(image, format::kIsoTerminatorOffset, format::kIsoTerminatorHeader, sizeof format::kIsoTerminatorHeader);
}

void linkEntries(Stream& image, const LayerTable& table) {
    for (std::uint32_t L = 1; L <= table.LayerCount; ++L) {
        const tLayer& layer = table.Layers[L];
        if (layer.Files.empty()) continue;
        const std::int64_t tableStart = layer.Files.front().EntryOffset;
        for (std::size_t k = 0; k < layer.Count(); ++k) {
            const tFILE& e = layer.Files[k];
            // The scan refused tables whose entries a 16-bit link cannot reach.
            const std::uint32_t right =
                k + 1 < layer.Count() ? std::uint32_t((layer.Files[k + 1].EntryOffset - tableStart) / 4) : 0;
            const std::uint32_t start = e.IsDir || e.Size > 0 ? e.StartSector : 0;
            const std::uint32_t size = e.IsDir ? table.Layers[e.SubLayer].DirSize : e.Size;
            unsigned char fields[format::kEntryNameLength] = {};
            fields[format::kEntryRightOffset] = static_cast<unsigned char>(right);
            fields[format::kEntryRightOffset + 1] = static_cast<unsigned char>(right >> 8);
            putLE(fields + format::kEntryStartSector, start);
            putLE(fields + format::kEntrySize, size);
            fields[format::kEntryAttributes] = e.Attributes | format::kAttrReadOnly;
            writeAt(image, e.EntryOffset, fields, sizeof fields);
        }
    }
}

} // namespace diskorra
