// An image opened once by a verb, for whichever reader the verb runs: the
// image with a walk over it, and the host files it is read from.
#pragma once

#include "host/file_stream.hpp"
#include "host/fs.hpp"
#include "image/open_image.hpp"

#include <string>
#include <vector>

namespace diskorra {

class SourceImage {
public:
    // Opens path as WalkedImage does: ImageError of kind NotAnImage when the
    // file holds no Xbox volume, Host when it cannot be opened or read,
    // Corrupt or Unsupported for a container that cannot be read.
    explicit SourceImage(const std::string& path, const StreamOpener& open = fileStreamOpener());

    WalkedImage& walked() { return image_; }
    // The files the image is read from, which nothing a reader writes may replace.
    const std::vector<fs::FileId>& files() const { return files_; }

private:
    std::vector<fs::FileId> files_; // before image_, whose opening fills it
    WalkedImage image_;
};

} // namespace diskorra
