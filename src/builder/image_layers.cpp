// The visitor that turns an image's tree into layers.
#include "builder/image_layers.hpp"

#include "builder/entry_order.hpp"
#include "host/fs.hpp"
#include "image/image_error.hpp"

#include <algorithm>

namespace diskorra {
namespace {

class LayerCollector : public ImageVisitor {
public:
    LayerCollector(LayerTable& table, const std::string& imageName, const Volume& volume)
        : table_(table), imageName_(imageName), volume_(volume), keep_(table.Layout == TableLayout::Keep) {}

    void enterTable(const WalkTable& t) override {
        tableStarts_.push_back(t.start);
        if (t.depth > 0) return; // a subdirectory's layer is opened by enterDirectory
        open(imageName_);
        if (keep_) {
            current().TableSector = volume_.rootSector;
            current().DirSize = volume_.rootSize;
        }
    }

    void onEntry(const WalkEntry& e) override {
        if (!e.usable)
            throw ImageError(ErrorKind::Refused, "Cannot convert " + imageName_ + ": \"" + e.hostPath +
                             "\" has a name an image cannot hold (empty, \".\", \"..\", or with '/', '\\', ':' or a "
                             "NUL byte)");
    }

    void onFile(const WalkEntry& e) override {
        tFILE f = entryOf(e);
        f.ScanSize = e.record.FileSize;
        f.SourceOffset = e.dataPosition;
        if (keep_) {
            f.StartSector = e.record.StartSector;
            f.Size = e.record.FileSize;
        }
        current().Files.push_back(std::move(f));
    }

    bool enterDirectory(const WalkEntry& e) override {
        tFILE d = entryOf(e);
        d.IsDir = 1;
        d.SubLayer = table_.LayerCount + 1;
        if (keep_) d.StartSector = e.record.StartSector;
        current().Files.push_back(std::move(d));
        open(pathOf(e));
        if (keep_) {
            // A directory whose table the walk does not read keeps its sector and no table.
            current().TableSector = e.record.StartSector;
            current().DirSize = e.hasTable ? e.record.FileSize : 0;
        }
        return true;
    }

    void leaveDirectory(const WalkEntry&) override { close(); }
    void leaveTable(const WalkTable& t) override {
        tableStarts_.pop_back();
        if (t.depth == 0) close();
    }

private:
    // How messages name an entry: below the image's path, as if it were a
    // folder, with the host's one separator throughout.
    std::string pathOf(const WalkEntry& e) const {
        std::string inside = e.hostPath;
        std::replace(inside.begin(), inside.end(), '/', fs::separator());
        return fs::joinPath(imageName_, inside);
    }

    tFILE entryOf(const WalkEntry& e) const {
        tFILE f;
        f.Name = e.hostName;
        f.ImageName = e.record.FileName;
        f.Path = pathOf(e);
        f.Attributes = e.record.FileAttribute;
        if (keep_) {
            // The record goes back to its place in its table, with its links.
            f.TableOffset = e.recordPosition - tableStarts_.back();
            f.Left = e.record.LeftOffset;
            f.Right = e.record.RightOffset;
        }
        return f;
    }

    tLayer& current() { return table_.Layers[open_.back()]; }

    void open(const std::string& dirPath) {
        const std::uint32_t layer = ++table_.LayerCount;
        table_.Layers.resize(std::size_t(layer) + 1);
        table_.Layers[layer].DirPath = dirPath;
        open_.push_back(layer);
    }

    // The directory is complete: its entries go into image order.
    void close() {
        orderEntries(current().Files, current().DirPath, table_.Layout);
        open_.pop_back();
    }

    LayerTable& table_;
    const std::string& imageName_;
    const Volume& volume_;
    const bool keep_; // the entries keep the places the image gives them
    std::vector<std::uint32_t> open_; // layers of the directories being walked, root first
    std::vector<std::int64_t> tableStarts_; // bytes of the tables being walked, root first
};

} // namespace

LayerTable layersOfImage(ImageWalk& walk, const std::string& imageName, TableLayout layout) {
    LayerTable table;
    table.Layout = layout;
    table.MarkReadOnly = false;
    LayerCollector collector(table, imageName, walk.volume());
    walk.run(collector);
    return table;
}

} // namespace diskorra
