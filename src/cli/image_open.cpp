#include "cli/image_open.hpp"

#include "host/file_stream.hpp"

namespace diskorra::cli {

// Every kind of image is opened the way every verb opens it.
WalkedImage::WalkedImage(const std::string& path) : image_(openImage(path, notingReadFiles(fileStreamOpener(), files_))) {
    walk_ = std::make_unique<ImageWalk>(*image_.stream, requireVolume(image_));
}

ImageWalk& WalkedImage::newWalk() {
    walk_ = std::make_unique<ImageWalk>(*image_.stream, requireVolume(image_));
    return *walk_;
}

} // namespace diskorra::cli
