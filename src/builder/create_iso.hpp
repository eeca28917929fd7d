// Building an image from a directory tree.
#pragma once

#include "builder/table_layout.hpp"
#include "image/report_sink.hpp"
#include "host/file_stream.hpp"

#include <string>

namespace diskorra {

// Writes a complete image of contentRoot to imagePath; throws ImageError on
// any failure, including a tree the format cannot hold (checked before the
// image is created). layout says how each directory table is laid out.
void createISO(const std::string& imagePath, const std::string& contentRoot, ReportSink& sink,
               const StreamOpener& open = fileStreamOpener(), TableLayout layout = TableLayout::Chain);

} // namespace diskorra
