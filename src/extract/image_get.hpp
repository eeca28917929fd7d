// Named files and directories of an image, copied out each with what lies
// below it by the tree writer extraction uses, or one file's bytes handed over
// block by block.
#pragma once

#include "extract/source_image.hpp"
#include "extract/tree_writer.hpp"
#include "host/fs.hpp"
#include "image/report_sink.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace diskorra {

// An entry a path named, as it lands at the top of the target.
struct NamedEntry {
    std::string name; // UTF-8
    bool isDirectory = false;
};

class ImageGet {
public:
    // Finds what each path names ('/' separated, letters matched in any case
    // as the console matches them) in a walk of the whole tree of the opened
    // image (which must outlive this), which checks it. Throws ImageError
    // "No such file or directory in IMAGE: PATH" for a path that names
    // nothing, "The root of IMAGE is not a file or directory to get; use
    // extract" for one that names the root, ImageError at a corruption, and
    // OperationCancelled between entries when sink asks to stop.
    ImageGet(SourceImage& image, const std::vector<std::string>& paths, ReportSink& sink);

    // The named entries in walk order, each once.
    const std::vector<NamedEntry>& named() const { return named_; }
    bool namesAFile() const { return firstFile_.has_value(); }

    // Throws ImageError "Cannot get "NAME" from IMAGE" when the host reserves
    // the name of a named entry (on Windows CON, COM1, "trail.", ...): the
    // file would land under another name or nowhere. Below a named directory
    // such names are skipped, as extraction skips them.
    void refuseReservedNames() const;

    // Copies the named entries into dir (an existing directory), each under
    // its own name with everything below it, exactly as extraction writes them
    // (extract/tree_writer.hpp): nothing inside dir is followed through a
    // link, each file is written under a temporary name and renamed into
    // place, and none of the image's own files is replaced. Refuses reserved
    // names first, as refuseReservedNames does. Throws ImageError on a
    // failure, and OperationCancelled between blocks when the sink asks to
    // stop; no temporary file is left. Returns what it wrote.
    TreeWritten copyInto(const std::string& dir);

    // The first named file's data, block by block; namesAFile() must hold.
    // Throws as copyInto does.
    void readFile(const std::function<void(const unsigned char* data, std::size_t n)>& block);

private:
    class Resolver;

    SourceImage& image_;
    std::string imagePath_;
    std::map<std::string, std::string> wanted_; // lookup key -> path as given
    ReportSink& sink_;
    std::vector<NamedEntry> named_;
    TreeSelection selection_; // the named entries, and the directories on the way to them
    std::optional<WalkEntry> firstFile_;
};

} // namespace diskorra
