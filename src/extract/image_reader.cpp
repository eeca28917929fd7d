// Listing and inspection of an image: visitors of the same checked walk as extraction.
#include "extract/image_reader.hpp"

#include "image/cp1252.hpp"
#include "image/format.hpp"
#include "image/open_image.hpp"
#include "image/records.hpp"

#include <algorithm>

namespace diskorra {
namespace {

// Passes files and directories alike to the caller's function. It is held by reference, so it must
// outlive the walk, as it does in listImage.
class Lister final : public ImageVisitor {
public:
    Lister(const std::function<void(const ListedEntry&)>& visit, ReportSink& sink) : visit_(visit), sink_(sink) {}

    void onEntry(const WalkEntry&) override { checkCancelled(sink_); }
    void onFile(const WalkEntry& e) override { list(e); }
    // Listed before true lets the walk go in, which puts a directory ahead of its contents.
    bool enterDirectory(const WalkEntry& e) override {
        list(e);
        return true;
    }

private:
    void list(const WalkEntry& e) {
        // An empty function is allowed: the walk still runs and checks the image, and nothing is
        // reported.
        if (!visit_) return;
        ListedEntry item;
        item.path = e.hostPath;
        item.isDirectory = e.isDirectory;
        item.size = e.record.FileSize;
        item.attributes = e.record.FileAttribute;
        visit_(item);
    }

    const std::function<void(const ListedEntry&)>& visit_;
    ReportSink& sink_;
};

// Reads the certificate of the root's default.xbe and the header of its
// default.xex (an Xbox 360 disc's); a missing or garbled one is no title,
// never a failure.
class TitleReader final : public ImageVisitor {
public:
    TitleReader(ImageWalk& walk, ReportSink& sink) : walk_(walk), sink_(sink) {}

    void onEntry(const WalkEntry& e) override {
        checkCancelled(sink_);
        // One left link anywhere marks the whole image; it counts as a chain only when LeftOffset
        // is 0 in every entry.
        if (e.record.LeftOffset != 0) treeTables_ = true;
        const std::int64_t end = e.recordPosition + std::int64_t(kEntryHeaderSize) + e.record.FileNameLen;
        // end is one past the record's last byte, hence end - 1: a record that stops exactly on a
        // sector boundary stays within its sector, while one byte more would count as across.
        if ((end - 1) / format::kSectorSize != e.recordPosition / format::kSectorSize) acrossSectors_ = true;
    }
    void onFile(const WalkEntry& e) override {
        // Depth 0 is the root directory; a default.xbe inside a folder names no title.
        if (e.depth != 0) return;
        const XbeReader read = [&](std::uint64_t offset, void* buffer, std::size_t n) -> std::size_t {
            walk_.readFileData(e, std::int64_t(offset), buffer, n);
            return n;
        };
        const std::string key = nameOrderKey(e.record.FileName);
        // The first file that yields a title wins. After a garbled one title_ is still empty, so a
        // later file with the same key is tried; unlike listImage, this walk is not told to refuse
        // duplicate names.
        if (!title_ && key == nameOrderKey("default.xbe")) title_ = readXbeTitle(e.record.FileSize, read);
        if (!xexTitle_ && key == nameOrderKey("default.xex")) xexTitle_ = readXexTitle(e.record.FileSize, read);
    }

    std::optional<XbeTitle> title_;
    bool treeTables_ = false;
    bool acrossSectors_ = false;
    std::optional<XexTitle> xexTitle_;

private:
    ImageWalk& walk_;
    ReportSink& sink_;
};

} // namespace

ImageInfo readImageInfo(WalkedImage& image) {
    NullReportSink sink;
    return readImageInfo(image, sink);
}

ImageInfo readImageInfo(WalkedImage& image, ReportSink& sink) {
    const Volume& v = image.volume();
    // The whole tree is walked so that a corrupt image is reported here too.
    ImageWalk& walk = image.newWalk();
    TitleReader title(walk, sink);
    walk.run(title);
    // Reached only when the whole walk succeeded, so what the reader gathered is complete.
    ImageInfo info;
    info.partitionOffset = v.partitionOffset;
    info.rootSector = v.rootSector;
    info.rootSize = v.rootSize;
    info.fileTime = v.fileTime;
    info.imageSize = v.imageSize;
    info.container = image.opened().container();
    info.title = title.title_;
    info.treeTables = title.treeTables_;
    info.entriesAcrossSectors = title.acrossSectors_;
    info.xexTitle = title.xexTitle_;
    return info;
}

void listImage(WalkedImage& image, const std::function<void(const ListedEntry&)>& visit) {
    NullReportSink sink;
    listImage(image, visit, sink);
}

void listImage(WalkedImage& image, const std::function<void(const ListedEntry&)>& visit, ReportSink& sink) {
    ImageWalk& walk = image.newWalk();
    Lister lister(visit, sink);
    // Must come before run, since it sets a rule for the walk that follows.
    walk.refuseDuplicateNames();
    walk.run(lister);
}

} // namespace diskorra
