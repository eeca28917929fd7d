// Converting an image into a fresh compact one in the builder's layout,
// streaming file data from the input without a tree on disk.
#pragma once

#include "builder/table_layout.hpp"
#include "host/file_stream.hpp"
#include "image/image_writer.hpp"
#include "image/report_sink.hpp"

#include <string>
#include <vector>

namespace diskorra {

struct ConvertOptions {
    OutputFormat format;
    TableLayout layout = TableLayout::Chain;
    // Compare the planned size of the output (the image uncompressed) with
    // the free space of its file system before writing, as extraction does.
    bool checkFreeSpace = true;
};

// Converts the image at input (any kind the reader opens) into output. The
// tree is checked before any output file is created; every part is written
// under a temporary name and takes its place only once all are complete, so
// a failed or stopped run leaves the old output as it was; the parts of a set
// take their places as one (see ImageWriter::commit). Returns the files
// written, in order. Throws ImageError naming the file, or OperationCancelled.
std::vector<std::string> convertImage(const std::string& input, const std::string& output, const ConvertOptions& options,
                  ReportSink& sink, const StreamOpener& open = fileStreamOpener());

} // namespace diskorra
