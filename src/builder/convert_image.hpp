// Converting an image into a fresh compact one in the builder's layout,
// streaming file data from the input without a tree on disk.
#pragma once

#include "builder/write_image.hpp"
#include "host/file_stream.hpp"
#include "image/report_sink.hpp"

#include <string>
#include <vector>

namespace diskorra {

// Converts the image at input (any kind the reader opens) into output through
// writeImage. The tree is checked before any output file is created. Returns
// the files written, in order. Throws ImageError naming the file, or
// OperationCancelled.
std::vector<std::string> convertImage(const std::string& input, const std::string& output, const ImageOptions& options,
                                      ReportSink& sink, const StreamOpener& open = fileStreamOpener());

} // namespace diskorra
