// Building an image from a directory tree.
#pragma once

#include "builder/table_layout.hpp"
#include "builder/write_image.hpp"
#include "host/file_stream.hpp"
#include "image/report_sink.hpp"

#include <string>
#include <vector>

namespace diskorra {

// Writes an image of contentRoot to output in the kind options.format names
// (see writeImage); throws ImageError on any failure, including a tree the
// format cannot hold and an output that is one of the tree's files (both
// checked before the output is created), and the kept layout, which only a
// converted image has. Returns what it wrote.
WrittenImage buildImage(const std::string& contentRoot, const std::string& output, const ImageOptions& options,
                        ReportSink& sink, const StreamOpener& open = fileStreamOpener());

// The desktop program's build: a plain image of contentRoot at imagePath,
// its tables laid out as layout says, without a free-space check.
void createISO(const std::string& imagePath, const std::string& contentRoot, ReportSink& sink,
               const StreamOpener& open = fileStreamOpener(), TableLayout layout = TableLayout::Chain);

} // namespace diskorra
