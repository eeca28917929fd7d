// The visitor that turns an image's tree into layers.
#include "builder/image_layers.hpp"

#include "builder/entry_order.hpp"
#include "image/image_error.hpp"

namespace diskorra {
namespace {

class LayerCollector : public ImageVisitor {
public:
    LayerCollector(LayerTable& table, const std::string& imageName) : table_(table), imageName_(imageName) {}

    void enterTable(const WalkTable& t) override {
        if (t.depth == 0) open(imageName_); // a subdirectory's layer is opened by enterDirectory
    }

    void onEntry(const WalkEntry& e) override {
        if (!e.usable)
            throw ImageError("Cannot convert " + imageName_ + ": \"" + e.hostPath +
                             "\" has a name an image cannot hold (empty, \".\", \"..\", or with '/', '\\', ':' or a "
                             "NUL byte)");
    }

    void onFile(const WalkEntry& e) override {
        tFILE f = entryOf(e);
        f.ScanSize = e.record.FileSize;
        f.SourceOffset = e.dataPosition;
        current().Files.push_back(std::move(f));
    }

    bool enterDirectory(const WalkEntry& e) override {
        tFILE d = entryOf(e);
        d.IsDir = 1;
        d.SubLayer = table_.LayerCount + 1;
        current().Files.push_back(std::move(d));
        open(imageName_ + "/" + e.hostPath);
        return true;
    }

    void leaveDirectory(const WalkEntry&) override { close(); }
    void leaveTable(const WalkTable& t) override {
        if (t.depth == 0) close();
    }

private:
    tFILE entryOf(const WalkEntry& e) const {
        tFILE f;
        f.Name = e.hostName;
        f.ImageName = e.record.FileName;
        f.Path = imageName_ + "/" + e.hostPath;
        f.Attributes = e.record.FileAttribute;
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
    std::vector<std::uint32_t> open_; // layers of the directories being walked, root first
};

} // namespace

LayerTable layersOfImage(ImageWalk& walk, const std::string& imageName, TableLayout layout) {
    LayerTable table;
    table.Layout = layout;
    table.MarkReadOnly = false;
    LayerCollector collector(table, imageName);
    walk.run(collector);
    return table;
}

} // namespace diskorra
