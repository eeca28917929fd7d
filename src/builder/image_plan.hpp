// Where everything of an image goes, worked out before its first byte is
// written, so that a writer can go front to back: every table, with its
// entries' links, start sectors, sizes and attribute bytes final, then each
// file's data, then the subdirectories, depth-first from the root table.
// In the kept layout nothing moves: every table and file's data stays at its
// source sector, and the writer goes front to back in the order of those.
#pragma once

#include "builder/data_source.hpp"
#include "builder/layers.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace diskorra {

// A table or a file's data of the kept layout, at its byte of the image.
struct PlacedPiece {
    static constexpr std::size_t kTable = std::size_t(-1);
    std::int64_t offset = 0;
    std::uint32_t layer = 0;       // the layer whose table it is, or that lists the file
    std::size_t file = kTable;     // index of the file in that layer, or kTable
    std::int64_t bytes = 0;        // whole sectors
};

struct ImagePlan {
    std::int64_t imageSize = 0;  // bytes, padded to a multiple of 64 KiB
    std::int64_t fileCount = 0;  // the files whose data the image holds
    std::int64_t fileBytes = 0;  // their bytes together
    // Bytes of the header area written before the body.
    std::int64_t headerBytes = 0;
    // The kept layout's tables and file data in the order of their sectors;
    // empty for the layouts written depth-first.
    std::vector<PlacedPiece> keptOrder;
};

// Lays table out from the root table at sector 264, each file with its
// scanned size and the attribute bytes data gives; in the kept layout, checks
// the places the walk gave instead. output names the image in messages.
// Throws ImageError for content that does not fit below sector 2^32, and for
// kept places that overlap each other or the volume descriptor, naming both.
ImagePlan planImage(LayerTable& table, DataSource& data, const std::string& output);

} // namespace diskorra
