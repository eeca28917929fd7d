// Writing an image's entries out as a directory tree: the one way extract and
// get write files, so that names, the names the host reserves, attributes,
// holes and copies inside the kernel are the same for both. Names the host
// reserves are skipped with a trace line; each file is written under a
// temporary name and renamed into place with the image's attribute byte; runs
// of zeros become holes; data the container stores as it is is copied inside
// the kernel; a directory gets its attributes once its contents are in.
#pragma once

#include "host/target_directory.hpp"
#include "image/image_walk.hpp"
#include "image/report_sink.hpp"
#include "image/sector_source.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace diskorra {

// Which entries are written.
struct TreeSelection {
    // Unset: the whole tree, as it lies under the root. Set: only the entries
    // at these record positions, each with everything below it, each at the
    // top of the target.
    std::optional<std::set<std::int64_t>> named;
    // With named: the directories that hold a named entry at any depth,
    // walked through without being written.
    std::set<std::int64_t> onTheWay;
};

// What a run wrote: the files (each whole, renamed into place) with their
// bytes, and the directories made or entered for the entries written.
struct TreeWritten {
    std::int64_t files = 0;
    std::int64_t bytes = 0;
    std::int64_t directories = 0;
};

// Tests: wraps the stream of every file created, to make its writes fail.
using OutputWrapper = std::function<std::unique_ptr<Stream>(std::unique_ptr<Stream>)>;

// Runs walk (a new walk of the image source holds) and writes what selection
// picks under target, reporting every entry, file and directory through sink
// (status, detail, each file's progress in chunks, its bytes, trace lines).
// Throws ImageError on any failure and OperationCancelled when the sink asks
// to stop; the file being written then is removed and what it would replace
// is left as it was. Returns what it wrote.
TreeWritten writeTree(ImageWalk& walk, SectorSource& source, TargetDirectory target, ReportSink& sink,
               const TreeSelection& selection = {}, const OutputWrapper& wrapOutput = {});

} // namespace diskorra
