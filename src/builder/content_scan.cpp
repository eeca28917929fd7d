// The scan of a content root into layers, refusing what an image cannot hold.
#include "builder/content_scan.hpp"

#include "builder/entry_order.hpp"
#include "builder/image_names.hpp"
#include "image/format.hpp"
#include "image/image_error.hpp"

#include <algorithm>

namespace diskorra {

// Walks a folder tree depth-first and fills the layer table, one layer per directory. Each
// directory is checked for loops and depth, given the next layer number, then listed; the listing
// turns host entries into records, refuses what cannot be stored and orders them for the layout.
// Only after that are the subdirectories entered, in that order, which therefore also fixes their
// layer numbers. The first refusal throws and ends the whole scan.
std::vector<tFILE> ContentScan::listEntries(const std::string& path) const {
    std::string why;
    auto listed = fs::listDirectory(path, &why);
    if (!listed) throw ImageError(ErrorKind::Host, "Cannot list directory " + path, why);
    std::vector<tFILE> files;
    files.reserve(listed->size());
    for (const fs::DirEntry& e : *listed) {
        tFILE f;
        f.Name = e.name;
        f.Path = fs::joinPath(path, e.name);
        f.ImageName = imageNameFor(e.name, f.Path);
        f.Id = e.id;
        switch (e.kind) {
        case fs::EntryKind::Directory:
            f.IsDir = 1;
            f.Attributes = format::kAttrDirectory;
            break;
        case fs::EntryKind::File:
            if (e.size > std::uint64_t(format::kMaxFileSize))
                throw ImageError(ErrorKind::Refused, "Cannot add " + f.Path + ": files of 4 GiB or more do not fit in an image");
            f.ScanSize = e.size;
            f.Attributes = format::kAttrArchive;
            break;
        case fs::EntryKind::Other:
            // Opening a FIFO would hang the build; devices and sockets hold no file data.
            throw ImageError(ErrorKind::Refused, "Cannot add " + f.Path + ": it is neither a regular file nor a directory");
        }
        files.push_back(std::move(f));
    }
    orderEntries(files, path, table_.Layout);
    return files;
}

void ContentScan::scanDirectory(const std::string& path) {
    auto id = fs::fileId(path);
    if (!id) throw ImageError(ErrorKind::Host, "Cannot list directory " + path);
    // Only the directories on the current path are compared, so a directory reached twice through
    // links side by side is scanned twice, while one that leads back to itself is stopped before
    // it is listed.
    if (std::find(ancestors_.begin(), ancestors_.end(), *id) != ancestors_.end())
        throw ImageError(ErrorKind::Refused, "Cannot add directory " + path + ": it contains itself through a symbolic link");
    // The root is scanned with no ancestors, so the count here equals the depth below it, and a
    // directory at exactly the maximum depth is still accepted.
    if (ancestors_.size() > format::kMaxDirectoryDepth)
        throw ImageError(ErrorKind::Refused, "Cannot add directory " + path + ": it lies more than " +
                         std::to_string(format::kMaxDirectoryDepth) + " directories below the content root");

    const std::uint32_t layer = ++table_.LayerCount;
    table_.Layers.resize(std::size_t(layer) + 1);
    table_.Layers[layer].DirPath = path;
    table_.Layers[layer].Files = listEntries(path);

    ancestors_.push_back(*id);
    // Indexes, not references: the recursion grows Layers and may move it.
    for (std::size_t i = 0; i < table_.Layers[layer].Count(); ++i) {
        if (!table_.Layers[layer].Files[i].IsDir) continue;
        // The call below takes the next number first thing, so it can be recorded ahead. If the
        // root (1) holds a and c, and a holds b, then a gets 2, b gets 3 and c gets 4.
        table_.Layers[layer].Files[i].SubLayer = table_.LayerCount + 1;
        // A copy, because the callee keeps using its path by reference after it has grown Layers,
        // which may move the string in the table.
        const std::string sub = table_.Layers[layer].Files[i].Path;
        scanDirectory(sub);
    }
    ancestors_.pop_back();
}

LayerTable scanContentRoot(const std::string& root, TableLayout layout) {
    LayerTable table;
    table.Layout = layout;
    ContentScan(table).scanDirectory(root);
    return table;
}

} // namespace diskorra
