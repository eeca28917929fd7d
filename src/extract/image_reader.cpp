// Listing and inspection of an image: visitors of the same checked walk as extraction.
#include "extract/image_reader.hpp"

#include "host/file_stream.hpp"
#include "image/image_walk.hpp"
#include "image/open_image.hpp"

namespace diskorra {
namespace {

class Lister final : public ImageVisitor {
public:
    explicit Lister(const std::function<void(const ListedEntry&)>& visit) : visit_(visit) {}

    void onFile(const WalkEntry& e) override { list(e); }
    bool enterDirectory(const WalkEntry& e) override {
        list(e);
        return true;
    }

private:
    void list(const WalkEntry& e) {
        if (!visit_) return;
        ListedEntry item;
        item.path = e.hostPath;
        item.isDirectory = e.isDirectory;
        item.size = e.record.FileSize;
        item.attributes = e.record.FileAttribute;
        visit_(item);
    }

    const std::function<void(const ListedEntry&)>& visit_;
};

} // namespace

ImageInfo readImageInfo(const std::string& imagePath) {
    OpenedImage image = openImage(imagePath, fileStreamOpener());
    const Volume& v = requireVolume(image);
    // The whole tree is walked so that a corrupt image is reported here too.
    ImageVisitor nothing;
    ImageWalk(*image.stream, v).run(nothing);
    ImageInfo info;
    info.partitionOffset = v.partitionOffset;
    info.rootSector = v.rootSector;
    info.rootSize = v.rootSize;
    info.fileTime = v.fileTime;
    info.imageSize = v.imageSize;
    info.container = image.container();
    return info;
}

void listImage(const std::string& imagePath, const std::function<void(const ListedEntry&)>& visit) {
    OpenedImage image = openImage(imagePath, fileStreamOpener());
    Lister lister(visit);
    ImageWalk(*image.stream, requireVolume(image)).run(lister);
}

} // namespace diskorra
