// Extraction of an image into a directory tree.
#pragma once

#include "image/report_sink.hpp"
#include "host/file_stream.hpp"

#include <string>

namespace diskorra {

// Recreates the image's tree inside targetDir (an existing directory).
// Returns false, after a notice through the sink, when the file holds no Xbox
// volume descriptor; throws ImageError on any other failure.
bool extractISO(const std::string& imagePath, const std::string& targetDir, ReportSink& sink,
                const StreamOpener& open = fileStreamOpener());

} // namespace diskorra
