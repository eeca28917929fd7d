#include "cli/image_open.hpp"

#include "host/file_stream.hpp"
#include "image/sector_source.hpp"
#include "image/volume.hpp"

namespace diskorra::cli {

// Every kind of image is read through its sector source, a plain file too.
WalkedImage::WalkedImage(const std::string& path) {
    image_.path = path;
    image_.source = openSectorSource(path, fileStreamOpener());
    image_.stream = sourceStream(*image_.source);
    image_.volume = findVolume(*image_.stream);
    walk_ = std::make_unique<ImageWalk>(*image_.stream, requireVolume(image_));
}

ImageWalk& WalkedImage::newWalk() {
    walk_ = std::make_unique<ImageWalk>(*image_.stream, requireVolume(image_));
    return *walk_;
}

} // namespace diskorra::cli
