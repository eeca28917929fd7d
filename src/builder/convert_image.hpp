// Converting an image into a fresh compact one in the builder's layout,
// streaming file data from the input without a tree on disk.
#pragma once

#include "builder/write_image.hpp"
#include "host/file_stream.hpp"
#include "image/open_image.hpp"
#include "image/report_sink.hpp"

#include <string>
#include <vector>

namespace diskorra {

// Converts the opened image (any kind the reader opens) into output through
// writeImage, whose files open creates. The tree is checked before any
// output file is created. Returns what it wrote. Throws ImageError naming the
// file, or OperationCancelled.
WrittenImage convertImage(WalkedImage& input, const std::string& output, const ImageOptions& options,
                          ReportSink& sink, const StreamOpener& open = fileStreamOpener());
// Opens the image at input through open, as WalkedImage does, then converts it as above.
WrittenImage convertImage(const std::string& input, const std::string& output, const ImageOptions& options,
                          ReportSink& sink, const StreamOpener& open = fileStreamOpener());

} // namespace diskorra
