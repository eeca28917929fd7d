// An image opened for one of the reading verbs: the image (any container
// kind), its volume, and a walk over it, owned together.
#pragma once

#include "host/fs.hpp"
#include "image/image_walk.hpp"
#include "image/open_image.hpp"

#include <memory>
#include <string>
#include <vector>

namespace diskorra::cli {

class WalkedImage {
public:
    // Throws ImageError when the file cannot be opened, is a corrupt container
    // or holds no Xbox volume.
    explicit WalkedImage(const std::string& path);

    ImageWalk& walk() { return *walk_; }
    // A walk runs once (it remembers the tables it read); this starts a new one.
    ImageWalk& newWalk();
    OpenedImage& opened() { return image_; }
    // The host files the image is read from, as opened.
    const std::vector<fs::FileId>& files() const { return files_; }

private:
    std::vector<fs::FileId> files_; // before image_, which fills it
    OpenedImage image_;
    std::unique_ptr<ImageWalk> walk_;
};

} // namespace diskorra::cli
