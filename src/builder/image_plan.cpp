// The plan of an image: every place fixed before the first byte is written.
#include "builder/image_plan.hpp"

#include "builder/kept_plan.hpp"

#include "image/format.hpp"
#include "image/image_error.hpp"

namespace diskorra {
namespace {

std::int64_t roundUp(std::int64_t n, std::int64_t multiple) { return (n + multiple - 1) / multiple * multiple; }

class Planner {
public:
    Planner(LayerTable& table, DataSource& data, const std::string& output)
        : table_(table), data_(data), output_(output) {}

    ImagePlan run() {
        at_ = format::sectorOffset(format::kRootTableSector);
        plan_.headerBytes = at_;
        planLayer(1);
        plan_.imageSize = roundUp(at_, format::kImageSizeMultiple);
        // The descriptor records the image's sectors in 32 bits too.
        if (plan_.imageSize / format::kSectorSize > format::kMaxSector) throw tooLarge();
        return plan_;
    }

private:
    ImageError tooLarge() const {
        return ImageError(ErrorKind::Refused, "Cannot write " + output_ + ": the content does not fit below sector 2^32");
    }

    std::uint32_t sectorHere() const {
        if (at_ / format::kSectorSize > format::kMaxSector) throw tooLarge();
        return std::uint32_t(at_ / format::kSectorSize);
    }

    // Layer L as the writer will lay it out from the current place: its table,
    // its files' data (each from a sector of its own), then its subdirectories.
    // Returns the sector of L's table.
    std::uint32_t planLayer(std::uint32_t L) {
        // Nothing adds layers now, so the reference stays valid through the recursion.
        tLayer& layer = table_.Layers[L];
        const std::uint32_t tableSector = sectorHere();
        std::vector<std::size_t> nameBytes;
        for (const tFILE& file : layer.Files) nameBytes.push_back(file.ImageName.size());
        const TablePlan table = planTable(nameBytes, table_.Layout);
        for (std::size_t i = 0; i < layer.Count(); ++i) {
            layer.Files[i].TableOffset = table.offset[i];
            layer.Files[i].Left = table.left[i];
            layer.Files[i].Right = table.right[i];
        }
        layer.DirSize = table.size;
        layer.TableSector = tableSector;
        layer.TableBytes = table.stored;
        at_ += table.stored;

        for (tFILE& file : layer.Files) {
            if (file.IsDir) continue;
            file.StartSector = sectorHere();
            file.Size = std::uint32_t(file.ScanSize); // the scan refused files of 4 GiB or more
            file.Attributes = data_.fileAttributes(file);
            at_ = roundUp(at_ + std::int64_t(file.Size), format::kSectorSize);
            ++plan_.fileCount;
            plan_.fileBytes += std::int64_t(file.Size);
        }
        for (tFILE& dir : layer.Files) {
            if (!dir.IsDir) continue;
            dir.Attributes = data_.directoryAttributes(dir);
            dir.StartSector = planLayer(dir.SubLayer);
        }
        return tableSector;
    }

    LayerTable& table_;
    DataSource& data_;
    const std::string& output_;
    std::int64_t at_ = 0;
    ImagePlan plan_;
};

} // namespace

ImagePlan planImage(LayerTable& table, DataSource& data, const std::string& output) {
    if (table.Layout == TableLayout::Keep) return planKeptImage(table, data);
    return Planner(table, data, output).run();
}

} // namespace diskorra
