// The one way an image is written, from a scanned tree or a walked image
// alike: the tree as layers, laid out and planned whole, then streamed front
// to back through the ImageWriter of the output's kind.
#pragma once

#include "builder/data_source.hpp"
#include "builder/layers.hpp"
#include "host/file_stream.hpp"
#include "image/image_writer.hpp"
#include "image/report_sink.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace diskorra {

struct ImageOptions {
    OutputFormat format;
    TableLayout layout = TableLayout::Chain;
    // Compare the planned size of the output (the image uncompressed) with
    // the free space of its file system before writing, as extraction does.
    bool checkFreeSpace = true;
    // Whether the output may replace files of its names: without it, a file
    // that appears there while the image is written is reported, never
    // replaced, and so is any part of an older set past the new set's last.
    bool replace = true;
    // A file written beside the output that takes its place with it, as one
    // set (a game's NAME.sha1): its bytes are made from the output's parts,
    // read back once each is complete and before any takes its place, so a
    // run stopped at any point leaves parts and companion of one run.
    struct Companion {
        std::string path;
        std::function<std::string(const std::vector<Stream*>& parts)> contents;
    };
    std::optional<Companion> companion;
};

// What an image is written from: its tree, where the files' data comes from,
// and the time its volume descriptor records.
struct ImageContent {
    LayerTable& table;
    DataSource& data;
    std::uint64_t fileTime;
    // How the free-space refusal names the output ("built image").
    std::string noun;
};

// What a run wrote: the output's files, in order, and the image's files
// (those whose data it holds) with their bytes.
struct WrittenImage {
    std::vector<std::string> parts;
    std::int64_t files = 0;
    std::int64_t bytes = 0;
};

// Plans the image, tells sink the totals, and writes the image to output in
// options.format: every part under a temporary name, taking its place only
// once all are complete, so that a failed or stopped run leaves the old output
// as it was; the parts of a set take their places as one (see
// ImageWriter::commit, recorded in a SetJournal), and the parts of an older,
// longer set of that name go with it. A commit of the set that a stopped run
// left is made whole first (repairSet).
// Returns what it wrote. Throws ImageError naming the file, or
// OperationCancelled.
WrittenImage writeImage(const ImageContent& content, const std::string& output, const ImageOptions& options,
                                    ReportSink& sink, const StreamOpener& open);

} // namespace diskorra
