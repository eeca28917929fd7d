// Building an image from a directory tree.
#pragma once

#include "image/report_sink.hpp"
#include "host/file_stream.hpp"

#include <string>

namespace diskorra {

// Writes a complete image of contentRoot to imagePath; throws ImageError on
// any failure, including a tree the format cannot hold (checked before the
// image is created).
void createISO(const std::string& imagePath, const std::string& contentRoot, ReportSink& sink,
               const StreamOpener& open = fileStreamOpener());

} // namespace diskorra
