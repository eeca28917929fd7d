// Opening an image for any reader, the same way for every verb: the file (or
// set of files) the path names, the logical image read through one Stream, and
// the volume descriptor found in it; and that image paired with a walk over it.
#pragma once

#include "image/image_walk.hpp"
#include "image/sector_source.hpp"
#include "image/stream.hpp"
#include "image/volume.hpp"

#include <memory>
#include <optional>
#include <string>

namespace diskorra {

struct OpenedImage {
    std::string path;                      // as passed to openImage
    std::unique_ptr<SectorSource> source;  // the container the image is stored in
    std::unique_ptr<Stream> adapter;       // a stream over source, for every kind but a plain file
    Stream* stream = nullptr;              // the logical image; what the walk reads
    std::optional<Volume> volume;          // nullopt when the image has no Xbox volume descriptor

    // Kind of container, number of files and their bytes together.
    ContainerInfo container() const { return source->container(); }
};

// Opens path for reading as whatever its content says it is (a plain or
// full-disc image, a split set, a CCI or CSO container; see openSectorSource).
// A plain file is read directly, any other kind through a stream over its
// source. Throws ImageError when it cannot be opened ("Cannot open file PATH")
// or is a corrupt container; an image without the Xbox volume descriptor opens
// with volume left empty.
OpenedImage openImage(const std::string& path, const StreamOpener& open);

// The volume of an opened image, or ImageError "Not an Xbox image (no
// \"MICROSOFT*XBOX*MEDIA\" volume descriptor): PATH".
const Volume& requireVolume(const OpenedImage& image);

// An opened Xbox image and a walk over it, owned together: what every reader
// of the tree starts from.
class WalkedImage {
public:
    // Opens path as openImage does. Throws ImageError as openImage does, and as
    // requireVolume does when the image holds no Xbox volume.
    WalkedImage(const std::string& path, const StreamOpener& open);
    // An image opened already; throws ImageError as requireVolume does.
    explicit WalkedImage(OpenedImage image);

    ImageWalk& walk() { return *walk_; }
    // A walk runs once (it remembers the tables it read); this starts a new one.
    ImageWalk& newWalk();
    OpenedImage& opened() { return image_; }
    const Volume& volume() const { return *image_.volume; }

private:
    OpenedImage image_;
    std::unique_ptr<ImageWalk> walk_;
};

} // namespace diskorra
