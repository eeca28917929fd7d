// Extraction of an image into a directory tree.
#pragma once

#include "extract/source_image.hpp"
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

// What an extraction found to write: the image's files and their bytes
// (those of names the host reserves, which are skipped, included).
struct ExtractResult {
    std::int64_t files = 0;
    std::int64_t bytes = 0;
};

// What the front ends say of an image to extract that holds no Xbox volume
// (ImageError of kind NotAnImage), and the caption the windows give it.
inline constexpr const char* kNotAnImageNotice = "Not a valid XBOX ISO File.\rPlease check your filename.";
inline constexpr const char* kNotAnImageCaption = "Extract ISO Notice:";

// Recreates the opened image's tree inside targetDir (an existing directory),
// never following a link inside it nor replacing a file the image is read
// from. Throws ImageError on any failure, OperationCancelled when the sink
// asks to stop.
ExtractResult extractISO(SourceImage& image, const std::string& targetDir, ReportSink& sink,
                         const ExtractOptions& options = {});
// Opens imagePath as SourceImage does (ImageError of kind NotAnImage when it
// holds no Xbox volume), then extracts it as above.
ExtractResult extractISO(const std::string& imagePath, const std::string& targetDir, ReportSink& sink,
                         const StreamOpener& open = fileStreamOpener(), const ExtractOptions& options = {});

} // namespace diskorra
