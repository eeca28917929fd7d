// Checking an image as the verify verb does: all of it read, nothing written.
#pragma once

#include "image/open_image.hpp"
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

// Reads every table and every byte of every file of the opened image; a
// table listing one name twice is corrupt too. What is odd but readable comes
// back as warnings: data that overlaps a table or another file, names
// extraction skips, and a set of parts no loader can take. Throws ImageError
// at the first corruption, and OperationCancelled between blocks when sink
// asks to stop.
ImageCheck checkImage(WalkedImage& image, ReportSink& sink);

} // namespace diskorra
