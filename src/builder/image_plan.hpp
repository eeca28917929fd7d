// Where everything of an image goes, worked out before its first byte is
// written, so that a writer can go front to back: every table, with its
// entries' links, start sectors, sizes and attribute bytes final, then each
// file's data, then the subdirectories, depth-first from the root table.
#pragma once

#include "builder/data_source.hpp"
#include "builder/layers.hpp"

#include <cstdint>
#include <string>

namespace diskorra {

struct ImagePlan {
    std::int64_t imageSize = 0;  // bytes, padded to a multiple of 64 KiB
    std::int64_t fileCount = 0;  // the files whose data the image holds
    std::int64_t fileBytes = 0;  // their bytes together
};

// Lays table out from the root table at sector 264, each file with its
// scanned size and the attribute bytes data gives. output names the image in
// messages. Throws ImageError for content that does not fit below sector 2^32.
ImagePlan planImage(LayerTable& table, DataSource& data, const std::string& output);

} // namespace diskorra
