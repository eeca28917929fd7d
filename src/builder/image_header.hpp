// The header area of a written image: sectors 0 to 263, zero but for the
// ISO 9660 descriptors at sectors 16 and 17 and the Xbox volume descriptor at
// sector 32.
#pragma once

#include <cstdint>
#include <vector>

namespace diskorra {

// The header of an image of volumeSectors sectors whose root table, at
// rootSector (264 unless the layout is kept), records rootSize bytes, made at
// fileTime (a FILETIME).
std::vector<unsigned char> headerArea(std::uint32_t rootSector, std::uint32_t rootSize, std::uint64_t fileTime,
                                      std::uint32_t volumeSectors);

} // namespace diskorra
