// Listing and inspection of an image through the same checked walk as extraction.
#include "host/file_stream.hpp"
#include "extract/image_reader.hpp"

#include "image/image_walk.hpp"
#include "host/fs.hpp"
#include "image/format.hpp"
#include "image/image_error.hpp"

namespace diskorra {
namespace {

struct OpenImage {
    std::unique_ptr<Stream> stream;
    Volume volume;
};

OpenImage openImage(const std::string& imagePath) {
    std::unique_ptr<Stream> stream = openFileStream(imagePath, OpenMode::Read);
    std::optional<Volume> volume = findVolume(*stream);
    if (!volume) throw ImageError("Not an Xbox image (no \"MICROSOFT*XBOX*MEDIA\" volume descriptor): " + imagePath);
    return {std::move(stream), *volume};
}

class Lister {
public:
    Lister(Stream& image, const Volume& volume, const std::function<void(const ListedEntry&)>& visit)
        : image_(image), bounds_(image, volume.partitionOffset), tables_(bounds_), visit_(visit) {}

    void walk(std::uint32_t sector, std::uint32_t size, const std::string& relPath) {
        if (size == 0) return;
        std::int64_t start = bounds_.byteOf(sector);
        tables_.enter(start, size, relPath);
        TableReader reader(image_, bounds_, start, size);
        tDIRENTRY e;
        std::int64_t record = 0;
        while (reader.next(e, record)) {
            // Entries that extraction skips are not listed either.
            if (!usableName(e.FileName)) continue;
            ListedEntry item;
            item.path = relPath.empty() ? fs::hostNameFromImage(e.FileName) : relPath + "/" + fs::hostNameFromImage(e.FileName);
            item.isDirectory = (e.FileAttribute & format::kAttrDirectory) != 0;
            item.size = e.FileSize;
            item.attributes = e.FileAttribute;
            if (!item.isDirectory && e.FileSize > 0) bounds_.checkFileData(bounds_.byteOf(e.StartSector), e.FileSize, item.path);
            if (visit_) visit_(item);
            if (item.isDirectory && e.StartSector != 0) walk(e.StartSector, e.FileSize, item.path);
        }
        tables_.leave(reader.returned() > 0);
    }

private:
    Stream& image_;
    ImageBounds bounds_;
    TableRegistry tables_;
    std::function<void(const ListedEntry&)> visit_;
};

} // namespace

ImageInfo readImageInfo(const std::string& imagePath) {
    OpenImage image = openImage(imagePath);
    const Volume& v = image.volume;
    // The whole tree is walked so that a corrupt image is reported here too.
    Lister(*image.stream, v, nullptr).walk(v.rootSector, v.rootSize, "");
    ImageInfo info;
    info.partitionOffset = v.partitionOffset;
    info.rootSector = v.rootSector;
    info.rootSize = v.rootSize;
    info.fileTime = v.fileTime;
    info.imageSize = v.imageSize;
    return info;
}

void listImage(const std::string& imagePath, const std::function<void(const ListedEntry&)>& visit) {
    OpenImage image = openImage(imagePath);
    Lister(*image.stream, image.volume, visit).walk(image.volume.rootSector, image.volume.rootSize, "");
}

} // namespace diskorra
