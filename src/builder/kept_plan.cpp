// Checking the kept places and ordering them by sector.
#include "builder/kept_plan.hpp"

#include "image/format.hpp"
#include "image/image_error.hpp"
#include "image/records.hpp"

#include <algorithm>

namespace diskorra {
namespace {

// For n of zero or more: with a multiple of 2048, 2049 becomes 4096, while 0 and 2048 stay as they
// are.
std::int64_t roundUp(std::int64_t n, std::int64_t multiple) { return (n + multiple - 1) / multiple * multiple; }

// Sectors 0 to 32 hold the descriptors the writer puts in every image.
constexpr std::int64_t kDescriptorEnd = format::kVolumeDescriptorOffset + format::kSectorSize;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Names an inclusive range: 4096 bytes from sector 33 read "sectors 33 to 34". bytes must be a
// non-zero number of whole sectors, or the last sector would come before the first.
std::string sectors(std::int64_t offset, std::int64_t bytes) {
    const std::int64_t first = offset / format::kSectorSize;
    return "sectors " + std::to_string(first) + " to " + std::to_string(first + bytes / format::kSectorSize - 1);
}

// Collects a piece for each non-empty table and file, sorts the pieces by offset and checks
// neighbours for overlap. The places stay as the walk set them; only TableBytes and the attribute
// bytes are written back into the table.
class KeptPlanner {
public:
    KeptPlanner(LayerTable& table, DataSource& data) : table_(table), data_(data) {}

    ImagePlan run() {
        for (std::uint32_t L = 1; L <= table_.LayerCount; ++L) placeLayer(L);
        // Sorting lets one pass over neighbours find any overlap, since each accepted piece starts
        // at or after the end of the one before. Pieces are never empty, so two at the same offset
        // are refused in either order.
        std::sort(plan_.keptOrder.begin(), plan_.keptOrder.end(),
                  [](const PlacedPiece& a, const PlacedPiece& b) { return a.offset < b.offset; });
        std::int64_t end = kDescriptorEnd;
        const PlacedPiece* previous = nullptr;
        for (const PlacedPiece& piece : plan_.keptOrder) {
            if (piece.offset < kDescriptorEnd)
                refuse(name(piece) + " (" + sectors(piece.offset, piece.bytes) +
                       ") overlaps the volume descriptor (" + sectors(0, kDescriptorEnd) + ")");
            if (previous && piece.offset < previous->offset + previous->bytes)
                refuse(name(*previous) + " (" + sectors(previous->offset, previous->bytes) + ") and " + name(piece) +
                       " (" + sectors(piece.offset, piece.bytes) + ") overlap");
            previous = &piece;
            end = std::max(end, piece.offset + piece.bytes);
        }
        // The header's zero sectors reach up to the first table or file, or to the usual root table.
        plan_.headerBytes = format::sectorOffset(format::kRootTableSector);
        // The front piece has the lowest offset, and the loop has refused one inside the
        // descriptors. A first piece at sector 40 cuts the header to 40 sectors; one at sector 300
        // leaves it at 264.
        if (!plan_.keptOrder.empty()) plan_.headerBytes = std::min(plan_.headerBytes, plan_.keptOrder.front().offset);
        // With no pieces the header alone sets the size: 264 sectors are 540672 bytes, padded to
        // 589824.
        plan_.imageSize = roundUp(std::max(end, plan_.headerBytes), format::kImageSizeMultiple);
        return plan_;
    }

private:
    [[noreturn]] void refuse(const std::string& why) const {
        throw ImageError(ErrorKind::Refused, "Cannot keep the layout of " + table_.Layers[1].DirPath + ": " + why);
    }

    std::string name(const PlacedPiece& piece) const {
        const tLayer& layer = table_.Layers[piece.layer];
        // Must be tested before Files is indexed, because kTable is the largest size_t and no real
        // index.
        if (piece.file == PlacedPiece::kTable)
            return piece.layer == 1 ? "the root table" : "the table of " + quoted(layer.DirPath);
        return "the data of " + quoted(layer.Files[piece.file].Path);
    }

    void placeLayer(std::uint32_t L) {
        tLayer& layer = table_.Layers[L];
        // Rounded up because overlap is judged in whole sectors. A DirSize of 0 gives no piece,
        // and any entry in such a layer is then refused below.
        layer.TableBytes = roundUp(layer.DirSize, format::kSectorSize);
        if (layer.TableBytes > 0)
            plan_.keptOrder.push_back({format::sectorOffset(layer.TableSector), L, PlacedPiece::kTable,
                                       layer.TableBytes});
        for (std::size_t i = 0; i < layer.Count(); ++i) {
            tFILE& file = layer.Files[i];
            // The walk kept every record inside its table; the writer relies on it.
            if (file.TableOffset + entryRecordSize(file.ImageName.size()) > layer.TableBytes)
                refuse("the entry of " + quoted(file.Path) + " lies outside its table");
            // A directory adds no piece here; its table is placed when run reaches its own layer.
            if (file.IsDir) {
                file.Attributes = data_.directoryAttributes(file);
                continue;
            }
            file.Attributes = data_.fileAttributes(file);
            ++plan_.fileCount;
            plan_.fileBytes += std::int64_t(file.Size);
            // An empty file is counted but takes no sectors, so its start sector is not checked. A
            // file of 5000 bytes takes 6144, three sectors.
            if (file.Size > 0)
                plan_.keptOrder.push_back({format::sectorOffset(file.StartSector), L, i,
                                           roundUp(std::int64_t(file.Size), format::kSectorSize)});
        }
    }

    LayerTable& table_;
    DataSource& data_;
    ImagePlan plan_;
};

} // namespace

ImagePlan planKeptImage(LayerTable& table, DataSource& data) { return KeptPlanner(table, data).run(); }

} // namespace diskorra
