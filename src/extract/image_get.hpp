// Named files and directories of an image, copied out each with what lies
// below it through the same safe target directories as extraction, or one
// file's bytes handed over block by block.
#pragma once

#include "host/file_stream.hpp"
#include "host/fs.hpp"
#include "image/open_image.hpp"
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
    // Opens the image and finds what each path names ('/' separated, letters
    // matched in any case as the console matches them) in a walk of the whole
    // tree, which checks it. Throws ImageError "No such file or directory in
    // IMAGE: PATH" for a path that names nothing, "The root of IMAGE is not a
    // file or directory to get; use extract" for one that names the root,
    // ImageError as WalkedImage does, and OperationCancelled between entries
    // when sink asks to stop.
    ImageGet(const std::string& imagePath, const std::vector<std::string>& paths, ReportSink& sink,
             const StreamOpener& open = fileStreamOpener());

    // The named entries in walk order, each once.
    const std::vector<NamedEntry>& named() const { return named_; }
    bool namesAFile() const { return firstFile_.has_value(); }

    // Copies the named entries into dir (an existing directory), each under
    // its own name with everything below it, as extraction writes: nothing
    // inside dir is followed through a link, each file is written under a
    // temporary name and renamed into place, and none of the image's own files
    // is replaced. Throws ImageError on a failure, and OperationCancelled
    // between blocks when the sink asks to stop; no temporary file is left.
    void copyInto(const std::string& dir);

    // The first named file's data, block by block; namesAFile() must hold.
    // Throws as copyInto does.
    void readFile(const std::function<void(const unsigned char* data, std::size_t n)>& block);

private:
    class Resolver;
    class Copier;

    std::map<std::string, std::string> wanted_; // lookup key -> path as given
    std::vector<fs::FileId> files_;             // the host files the image is read from; before image_, which fills it
    WalkedImage image_;
    ReportSink& sink_;
    std::vector<NamedEntry> named_;
    std::set<std::int64_t> selected_;  // record positions of the named entries
    std::set<std::int64_t> onTheWay_;  // directories holding a named entry, at any depth
    std::optional<WalkEntry> firstFile_;
};

} // namespace diskorra
