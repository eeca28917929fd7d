// Finding the Xbox volume descriptor of an image, at the start of a plain
// image or at one of the game partitions of a full-disc image.
#pragma once

#include "image/stream.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace diskorra {

struct Volume {
    std::int64_t partitionOffset = 0; // where the game partition starts; 0 for a plain image
    std::string magic;                // the 20 bytes read
    std::uint32_t rootSector = 0;
    std::uint32_t rootSize = 0;
    std::uint64_t fileTime = 0;       // Windows FILETIME, UTC; 0 when the image ends before it
    std::int64_t imageSize = 0;       // bytes of the (decoded) image
};

// Looks for the volume descriptor at 0x10000, then 0x10000 into each game
// partition of a full-disc image; nullopt when none of them has the magic.
std::optional<Volume> findVolume(Stream& image);

} // namespace diskorra
