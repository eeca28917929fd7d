// The second pass of a build: the volume descriptors, and every entry's links,
// start sector, size and attribute byte.
#pragma once

#include "builder/layers.hpp"
#include "image/records.hpp"
#include "image/stream.hpp"

#include <cstdint>
#include <vector>

namespace diskorra {

// The Xbox volume descriptor at sector 32 and the ISO 9660 primary volume
// descriptor and terminator at sectors 16 and 17, for an image of imageSize bytes.
void writeDescriptors(Stream& image, std::uint32_t rootSize, std::uint64_t fileTime, std::int64_t imageSize);

// The header area (sectors 0 to 263) with the same descriptors in place, for
// writers that go front to back.
std::vector<unsigned char> headerArea(std::uint32_t rootSize, std::uint64_t fileTime, std::int64_t imageSize);

// The record of entry e as far as the table knows it: links, start sector,
// size, attribute byte and name.
tDIRENTRY entryRecord(const tFILE& e, const LayerTable& table);

// Writes every entry's links as the body writer planned them, and the fields
// it left as zero.
void linkEntries(Stream& image, const LayerTable& table);

} // namespace diskorra
