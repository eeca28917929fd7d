/*
 * Walks the tree depth first: walkTable reads one table, hands its entries to the visitor, checks
 * file data against the image and calls itself for a subdirectory before going on to the next
 * entry. The stream, the bounds and the table registry are shared by all levels, while each level
 * has its own reader and its own set of names. readFileData moves the same stream from inside a
 * visitor's call, so it seeks before it reads.
 */
#include "image/image_walk.hpp"

#include "image/cp1252.hpp"
#include "image/format.hpp"
#include "image/image_error.hpp"

#include <set>

namespace diskorra {
namespace {

std::string joined(const std::string& dir, const std::string& name) { return dir.empty() ? name : dir + "/" + name; }

} // namespace

bool usableName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The explicit length 4 keeps the NUL in the set; a plain literal would end before it.
    return name.find_first_of(std::string_view("\\/:\0", 4)) == std::string_view::npos;
}

ImageWalk::ImageWalk(Stream& image, const Volume& volume)
    : image_(image), volume_(volume), bounds_(image, volume.partitionOffset), tables_(bounds_) {}

void ImageWalk::run(ImageVisitor& visitor) {
    WalkTable root;
    root.start = bounds_.byteOf(volume_.rootSector);
    root.size = volume_.rootSize;
    walkTable(visitor, root);
}

void ImageWalk::walkTable(ImageVisitor& visitor, const WalkTable& table) {
    // An empty root has no bytes to check or to keep apart from other tables.
    const bool registered = table.size > 0;
    if (registered) tables_.enter(table.start, table.size, table.hostPath);
    visitor.enterTable(table);
    TableReader reader(image_, bounds_, table.start, table.size, table.hostPath);
    std::set<std::string> names;
    WalkEntry e;
    while (reader.next(e.record, e.recordPosition, e.endPosition)) {
        const tDIRENTRY& r = e.record;
        // Names are compared byte for byte, so "A" and "a" may stand side by side.
        if (refuseDuplicates_ && !names.insert(r.FileName).second)
            bounds_.corrupt(describeDirectory(table.hostPath) + " lists \"" + cp1252ToUtf8(r.FileName) +
                            "\" twice (the second at byte " + std::to_string(e.recordPosition) + ")");
        e.firstInTable = reader.atFirst();
        e.depth = table.depth;
        e.imagePath = joined(table.imagePath, r.FileName);
        e.hostName = cp1252ToUtf8(r.FileName);
        e.hostPath = joined(table.hostPath, e.hostName);
        e.usable = usableName(r.FileName);
        e.isDirectory = (r.FileAttribute & format::kAttrDirectory) != 0;
        e.dataPosition = bounds_.byteOf(r.StartSector);
        e.hasTable = e.isDirectory && e.usable && r.StartSector != 0 && r.FileSize != 0;
        visitor.onEntry(e);
        // An unusable name ends here: its data range is not checked and its subtree is not walked.
        if (!e.usable) continue;
        if (!e.isDirectory) {
            if (r.FileSize > 0) bounds_.checkFileData(e.dataPosition, r.FileSize, e.hostPath);
            visitor.onFile(e);
            continue;
        }
        // The visitor is asked first, so enterDirectory and leaveDirectory come in pairs also for
        // a directory without a table.
        if (visitor.enterDirectory(e) && e.hasTable) {
            WalkTable sub;
            sub.start = e.dataPosition;
            sub.size = r.FileSize;
            sub.imagePath = e.imagePath;
            sub.hostPath = e.hostPath;
            sub.depth = table.depth + 1;
            walkTable(visitor, sub);
        }
        visitor.leaveDirectory(e);
    }
    if (registered) tables_.leave(reader.returned() > 0);
    visitor.leaveTable(table);
}

void ImageWalk::readFileData(const WalkEntry& file, std::int64_t offset, void* buffer, std::size_t n) {
    if (n == 0) return;
    // With a size of 5000 and offset 4096, 904 bytes pass and 905 are refused.
    if (offset < 0 || offset + std::int64_t(n) > std::int64_t(file.record.FileSize))
        throw ImageError(ErrorKind::Refused, "Cannot read the data of file \"" + file.hostPath + "\" from image " + image_.path() +
                         ": bytes asked for lie outside the file");
    std::size_t got = 0;
    if (image_.seek(file.dataPosition + offset)) got = image_.read(buffer, n);
    if (got != n) {
        // A failed seek arrives here too, with got still 0. A short read without an error text
        // means the image ended early, which counts as corrupt rather than as a host failure.
        std::string why = image_.lastError();
        throw ImageError(why.empty() ? ErrorKind::Corrupt : ErrorKind::Host,
                         "Cannot read the data of file \"" + file.hostPath + "\" from image " + image_.path() +
                         (why.empty() ? ": unexpected end of file" : ": " + why));
    }
}

} // namespace diskorra
