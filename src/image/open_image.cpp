/*
 * Opens the container, picks the stream that gives the logical image and looks for the volume in
 * it; WalkedImage then builds its walk on that stream and refuses an image without a volume.
 */
#include "image/open_image.hpp"

#include "image/format.hpp"
#include "image/image_error.hpp"

#include <utility>

namespace diskorra {

OpenedImage openImage(const std::string& path, const StreamOpener& open) {
    OpenedImage image;
    image.path = path;
    image.source = openSectorSource(path, open);
    image.stream = image.source->plainStream();
    // plainStream gives null for a kind that needs an adapter; the result owns the adapter, and
    // stream only points at it.
    if (!image.stream) {
        image.adapter = sourceStream(*image.source);
        image.stream = image.adapter.get();
    }
    image.volume = findVolume(*image.stream);
    return image;
}

const Volume& requireVolume(const OpenedImage& image) {
    if (!image.volume)
        throw ImageError(ErrorKind::NotAnImage, "Not an Xbox image (no \"" + std::string(format::kMagic) + "\" volume descriptor): " + image.path);
    return *image.volume;
}

WalkedImage::WalkedImage(const std::string& path, const StreamOpener& open) : WalkedImage(openImage(path, open)) {}

WalkedImage::WalkedImage(OpenedImage image) : image_(std::move(image)) { newWalk(); }

ImageWalk& WalkedImage::newWalk() {
    walk_ = std::make_unique<ImageWalk>(*image_.stream, requireVolume(image_));
    return *walk_;
}

} // namespace diskorra
