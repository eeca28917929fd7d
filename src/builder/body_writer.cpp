// The image body: tables with placeholder entries, file data, subdirectories.
#include "builder/body_writer.hpp"

#include "builder/image_finish.hpp"
#include "image/codec.hpp"
#include "image/format.hpp"
#include "host/fs.hpp"
#include "image/image_error.hpp"
#include "image/records.hpp"

#include <algorithm>
#include <cstring>

namespace diskorra {
namespace {

// Chunks read per block: large reads and writes, progress still per chunk.
constexpr std::int64_t kChunksPerBlock = 16;


std::string quoted(const std::string& text) { return "\"" + text + "\""; }

bool allZero(const unsigned char* data, std::size_t n) {
    static const std::vector<unsigned char> zeros(std::size_t(kChunksPerBlock * format::kCopyChunk), 0);
    return std::memcmp(data, zeros.data(), n) == 0;
}

} // namespace

std::uint32_t BodyWriter::currentSector() const {
    std::int64_t sector = image_.position() / format::kSectorSize;
    if (sector > format::kMaxSector)
        throw ImageError("Cannot write " + image_.path() + ": the content does not fit below sector 2^32");
    return std::uint32_t(sector);
}

std::uint32_t BodyWriter::writeLayer(std::uint32_t L) {
    // No scan happens while writing, so references into the table stay valid.
    tLayer& layer = table_.Layers[L];
    const std::uint32_t tableSector = currentSector();
    checkCancelled(sink_);
    sink_.setStatus("Processing Directory " + quoted(layer.DirPath) + ".");
    sink_.refresh();
    sink_.debugLog("==> createISO: Processing " + quoted(layer.DirPath));

    writeTable(layer);
    for (tFILE& file : layer.Files)
        if (!file.IsDir) writeFileData(file);
    for (tFILE& dir : layer.Files) {
        if (!dir.IsDir) continue;
        dir.Attributes = data_.directoryAttributes(dir);
        dir.StartSector = writeLayer(dir.SubLayer);
    }
    return tableSector;
}

// The table with every entry as far as it is known: places, links, names and
// 0xFF fill are final, and so are start, size and attribute after a planning
// run; otherwise the link fix-up writes those. Built in memory and written at once.
void BodyWriter::writeTable(tLayer& layer) {
    const std::int64_t start = image_.position();
    std::vector<std::size_t> nameBytes;
    for (const tFILE& file : layer.Files) nameBytes.push_back(file.ImageName.size());
    const TablePlan plan = planTable(nameBytes, table_.Layout);
    std::vector<unsigned char> table(std::size_t(plan.stored), format::kTableFill);
    for (std::size_t i = 0; i < layer.Count(); ++i) {
        tFILE& file = layer.Files[i];
        file.EntryOffset = start + plan.offset[i];
        file.Left = plan.left[i];
        file.Right = plan.right[i];
        const std::string record = encodeEntry(entryRecord(file, table_));
        std::copy(record.begin(), record.end(), table.begin() + plan.offset[i]);
    }
    layer.DirSize = plan.size;
    writeBytes(image_, table.data(), table.size());
}

void BodyWriter::writeFileData(tFILE& file) {
    checkCancelled(sink_);
    sink_.setDetail("Injecting File " + quoted(file.Name) + ".");
    sink_.refresh();
    sink_.debugLog("==> createISO: Writing File " + quoted(file.Name));
    file.StartSector = currentSector();

    std::unique_ptr<Stream> source = data_.openFile(file);
    const std::int64_t size = source->size();
    if (size > format::kMaxFileSize)
        throw ImageError("Cannot add " + file.Path + ": files of 4 GiB or more do not fit in an image");
    if (size > 0) {
        if (!planOnly_)
            copyData(*source, size);
        else if (!image_.seek(image_.position() + size))
            throw ImageError("Cannot seek in file " + image_.path());
        file.Size = std::uint32_t(size);
    }
    // From the open stream, so the query cannot fail once the data is in.
    file.Attributes = source->attributes();
    source.reset();
    padTo(image_, format::kSectorSize, format::kDataFill);
}

// Copies exactly the size the source had when opened; a source that ends
// sooner or fails to read ends the build. Data moves in blocks of whole
// chunks, and progress is counted per 16 KiB chunk as if copied chunk by chunk.
void BodyWriter::copyData(Stream& source, std::int64_t size) {
    const std::int64_t chunk = format::kCopyChunk;
    buffer_.resize(std::size_t(kChunksPerBlock * chunk));
    sink_.setProgressMax(int(size / chunk));
    sink_.setProgressPosition(0);
    std::int64_t copied = 0;
    while (copied < size) {
        checkCancelled(sink_);
        const auto want = std::size_t(std::min<std::int64_t>(std::int64_t(buffer_.size()), size - copied));
        const std::size_t got = source.read(buffer_.data(), want);
        if (got != want) {
            std::string why = source.lastError();
            throw ImageError("Cannot read file " + source.path() + ": " +
                             (why.empty() ? "it ended after " + std::to_string(copied + std::int64_t(got)) + " of " +
                                                std::to_string(size) + " bytes"
                                          : why));
        }
        const std::int64_t end = copied + std::int64_t(got);
        // Zero blocks become holes, except the last, which sets the image's length.
        if (end < size && allZero(buffer_.data(), got)) {
            if (!image_.seek(image_.position() + std::int64_t(got)))
                throw ImageError("Cannot seek in file " + image_.path());
        } else {
            writeBytes(image_, buffer_.data(), got);
        }
        sink_.addBytesDone(std::int64_t(got));
        for (std::int64_t at = copied; at < end;) {
            at = std::min(at + chunk, end);
            if ((at / chunk) % format::kProgressEveryChunks == 0) sink_.setProgressPosition(int(at / chunk));
        }
        copied = end;
    }
}

} // namespace diskorra
