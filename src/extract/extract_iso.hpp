// Extraction of an image into a directory tree.
#pragma once

#include "extract/tree_writer.hpp"
#include "host/file_stream.hpp"
#include "image/report_sink.hpp"

#include <optional>
#include <string>

namespace diskorra {

struct ExtractOptions {
    // Compare the bytes of all files to create with the target's free space before writing anything.
    bool checkFreeSpace = true;
    // Whether the target's file system takes names equal but for case as one
    // name; probed once per run when unset (tests set it).
    std::optional<bool> foldsCase;
    // Tests: wraps the stream of every file created, to make its writes fail.
    OutputWrapper wrapOutput;
};

// Recreates the image's tree inside targetDir (an existing directory), never
// following a link inside it. Returns false, after a notice through the sink,
// when the file holds no Xbox volume descriptor; throws ImageError on any
// other failure, OperationCancelled when the sink asks to stop.
bool extractISO(const std::string& imagePath, const std::string& targetDir, ReportSink& sink,
                const StreamOpener& open = fileStreamOpener(), const ExtractOptions& options = {});

} // namespace diskorra
