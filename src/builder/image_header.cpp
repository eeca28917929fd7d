// The header area with its descriptors.
#include "builder/image_header.hpp"

#include "image/format.hpp"
#include "image/records.hpp"

#include <algorithm>

namespace diskorra {

std::vector<unsigned char> headerArea(std::uint32_t rootSector, std::uint32_t rootSize, std::uint64_t fileTime,
                                      std::uint32_t volumeSectors) {
    // The length depends on the usual root sector, not on rootSector: a kept root at sector 40
    // still gets 264 sectors here, while its plan's headerBytes stops at sector 40 or earlier.
    std::vector<unsigned char> header(std::size_t(format::sectorOffset(format::kRootTableSector)), 0);
    const SectorBytes pvd = encodeIsoPrimaryDescriptor(volumeSectors);
    std::copy(pvd.begin(), pvd.end(), header.begin() + format::kIsoPvdOffset);
    const SectorBytes terminator = encodeIsoTerminator();
    std::copy(terminator.begin(), terminator.end(), header.begin() + format::kIsoTerminatorOffset);
    // Readers find the root table through this sector, so a kept root must be recorded where it
    // really lies.
    const SectorBytes xbox = encodeXboxVolumeDescriptor({rootSector, rootSize, fileTime});
    std::copy(xbox.begin(), xbox.end(), header.begin() + format::kVolumeDescriptorOffset);
    return header;
}

} // namespace diskorra
