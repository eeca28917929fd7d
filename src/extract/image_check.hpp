// Checking an image as the verify verb does: all of it read, nothing written.
#pragma once

#include "image/image_walk.hpp"
#include "image/report_sink.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace diskorra {

struct ImageCheck {
    std::uint64_t files = 0;
    std::uint64_t directories = 0;
    std::uint64_t bytes = 0;
    std::uint64_t unusableNames = 0;   // entries extraction skips ("..", a name with '/')
    std::vector<std::string> warnings; // one line each, for the reader to show
};

// Reads every table and every byte of every file; a table listing one name
// twice is corrupt too. Throws ImageError at the first corruption, and
// OperationCancelled between blocks when sink asks to stop.
ImageCheck checkImage(ImageWalk& walk, ReportSink& sink);

} // namespace diskorra
