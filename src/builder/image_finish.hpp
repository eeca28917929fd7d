// The second pass of a build: the volume descriptors, and every entry's links,
// start sector, size and attribute byte.
#pragma once

#include "builder/layers.hpp"
#include "image/stream.hpp"

#include <cstdint>

namespace diskorra {

// The Xbox volume descriptor at sector 32 and the ISO 9660 primary volume
// descriptor and terminator at sectors 16 and 17, for an image of imageSize bytes.
void writeDescriptors(Stream& image, std::uint32_t rootSize, std::uint64_t fileTime, std::int64_t imageSize);

// Links the entries of every table into a right-linked chain in table order
// and writes the fields the body writer left as zero.
void linkEntries(Stream& image, const LayerTable& table);

} // namespace diskorra
