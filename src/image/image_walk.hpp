// The one checked walk of an image's directory tables. Every reader (extract,
// list, info, get, hash, verify, mount, and convert's read of its source) is a
// visitor of it, so the checks live in one place: every table and every file's data lies
// inside the image, the entries of a table do not link in a loop or outside
// the table, directory tables neither lead back into a table above them nor
// overlap one another, and nesting stops at format::kMaxDirectoryDepth.
// A fault ends the walk with ImageError "Corrupt image IMAGE: ...".
//
// Use:
//     WalkedImage image(path, open);                        // image/open_image.hpp
//     MyVisitor visitor(image.walk());                      // keeps the walk to read file data
//     image.walk().run(visitor);
//
// Order of the calls, for a root holding file "a" and directory "d" with file "x":
//     enterTable(root)
//       onEntry(a)  onFile(a)
//       onEntry(d)  enterDirectory(d) -> true
//         enterTable(d)  onEntry(d/x) onFile(d/x)  leaveTable(d)
//       leaveDirectory(d)
//     leaveTable(root)
// Entries come in table order on the chain layout our builder writes, and in
// tree order (left subtree, entry, right subtree) on balanced-tree tables.
// Every byte position handed to a visitor is a position in the image as read
// (for a full-disc image: from the start of the disc, not of its game partition).
#pragma once

#include "image/records.hpp"
#include "image/stream.hpp"
#include "image/table_checks.hpp"
#include "image/volume.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace diskorra {

// A name that can be joined to a path: not empty, "." or "..", and free of
// path separators, drive colons and NUL bytes.
bool usableName(std::string_view imageName);

// One directory table the walk reads.
struct WalkTable {
    std::int64_t start = 0;   // byte of the table in the image
    std::uint32_t size = 0;   // bytes, as recorded; 0 only for an empty root
    std::string imagePath;    // the directory inside the image, name bytes joined by '/'; "" for the root
    std::string hostPath;     // the same in UTF-8; "" for the root
    std::size_t depth = 0;    // 0 for the root, 1 for its subdirectories, ...
};

// One entry of a table, as the walk hands it to a visitor.
struct WalkEntry {
    tDIRENTRY record;             // the record as read, name bytes untouched
    std::int64_t recordPosition;  // byte of the record in the image
    std::int64_t endPosition;     // byte just after the record and its padding
    std::string imagePath;        // path inside the image, name bytes joined by '/'
    std::string hostName;         // the entry's name in UTF-8
    std::string hostPath;         // imagePath in UTF-8 ("sub/x.bin"), as messages name it
    bool usable = false;          // usableName(record.FileName); unusable entries get onEntry only
    bool isDirectory = false;     // attribute bit 0x10
    bool firstInTable = false;    // the first entry read from its table
    // A file's data, or a directory's table: record.StartSector as a byte of the
    // image. For a usable file of size > 0, checked to lie inside the image
    // before onFile is called.
    std::int64_t dataPosition = 0;
    // A directory whose table the walk reads when enterDirectory agrees: a
    // usable name, start sector and size both non-zero.
    bool hasTable = false;
    std::size_t depth = 0;        // depth of the table the entry is in
};

// What a reader of an image does with what the walk finds. Every call has a
// do-nothing default; override what you need. A visitor may throw to stop the
// walk (ImageError, OperationCancelled); the walk holds nothing that needs undoing.
class ImageVisitor {
public:
    virtual ~ImageVisitor() = default;
    // A table is about to be read: the root's always (also when its size is 0),
    // then each subdirectory's the walk goes into. Its bounds are checked.
    virtual void enterTable(const WalkTable&) {}
    // Every entry, as read, before anything else is done with it; also the
    // entries whose name cannot be used, which get no other call.
    virtual void onEntry(const WalkEntry&) {}
    // A file with a usable name. Its data can be read with ImageWalk::readFileData.
    virtual void onFile(const WalkEntry&) {}
    // A directory with a usable name. Return false to keep the walk out of its
    // table; the answer is ignored for a directory without one (hasTable false).
    virtual bool enterDirectory(const WalkEntry&) { return true; }
    // After the directory's table was walked, or right after enterDirectory when it was not.
    virtual void leaveDirectory(const WalkEntry&) {}
    // The entries of the table are done.
    virtual void leaveTable(const WalkTable&) {}
};

class ImageWalk {
public:
    // image is the logical image (any container kind, read through its Stream);
    // volume is what findVolume found in it. Both must outlive the walk.
    ImageWalk(Stream& image, const Volume& volume);

    // Walks the tree from the root table, calling visitor as described above.
    void run(ImageVisitor& visitor);

    // Makes a table that lists one name twice corrupt, for readers that show
    // the tree as it is (a listing, a mount, a check) rather than write it out:
    // extraction finds the pair at its target, where case may fold too.
    void refuseDuplicateNames() { refuseDuplicates_ = true; }

    // Reads n bytes of a file's data, from offset bytes into it, into buffer.
    // Throws ImageError "Cannot read the data of file \"PATH\" from image IMAGE: ..."
    // when the image cannot give them. Safe to call from onFile: the walk seeks
    // before every read of its own.
    void readFileData(const WalkEntry& file, std::int64_t offset, void* buffer, std::size_t n);

    // Reads a whole file's data in blocks of buffer.size() bytes (the last one
    // shorter), calling block(data, n) for each; nothing for an empty file.
    template <typename Block>
    void forEachDataBlock(const WalkEntry& file, std::vector<unsigned char>& buffer, Block&& block) {
        const std::int64_t size = file.record.FileSize;
        for (std::int64_t done = 0; done < size;) {
            const auto n = std::size_t(std::min<std::int64_t>(std::int64_t(buffer.size()), size - done));
            readFileData(file, done, buffer.data(), n);
            block(static_cast<const unsigned char*>(buffer.data()), n);
            done += std::int64_t(n);
        }
    }

    const Volume& volume() const { return volume_; }

private:
    void walkTable(ImageVisitor& visitor, const WalkTable& table);

    Stream& image_;
    Volume volume_;
    ImageBounds bounds_;
    TableRegistry tables_;
    bool refuseDuplicates_ = false;
};

} // namespace diskorra
