#include "image/open_image.hpp"

#include "image/format.hpp"
#include "image/image_error.hpp"

namespace diskorra {

ContainerInfo OpenedImage::container() const {
    if (source) return source->container();
    return ContainerInfo{ContainerKind::Plain, 1, stream->size()};
}

Stream* OpenedImage::plainFile() {
    if (source) return source->plainStream();
    return stream.get();
}

OpenedImage openImage(const std::string& path, const StreamOpener& open) {
    OpenedImage image;
    image.path = path;
    image.stream = open(path, OpenMode::Read);
    image.volume = findVolume(*image.stream);
    return image;
}

const Volume& requireVolume(const OpenedImage& image) {
    if (!image.volume)
        throw ImageError("Not an Xbox image (no \"" + std::string(format::kMagic) + "\" volume descriptor): " + image.path);
    return *image.volume;
}

} // namespace diskorra
