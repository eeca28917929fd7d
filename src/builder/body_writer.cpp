// The image body: tables, file data, subdirectories.
#include "builder/body_writer.hpp"

#include "image/chunk_progress.hpp"
#include "image/codec.hpp"
#include "image/format.hpp"
#include "image/image_error.hpp"
#include "image/records.hpp"
#include "image/zero_bytes.hpp"

#include <algorithm>

namespace diskorra {
namespace {

// Chunks read and written per call: 1 MiB, which on Linux also lets the page
// cache hold the image in large pages that a later extraction copies faster
// (see bench/README.md); progress is still counted per chunk.
constexpr std::int64_t kChunksPerBlock = 64;
// Chunks a run of zeros must fill to be left a hole.
constexpr std::int64_t kChunksPerHole = 16;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The record of e as the plan left it.
tDIRENTRY entryRecord(const tFILE& e, const LayerTable& table) {
    tDIRENTRY record;
    // The refusals kept every entry within a 16-bit link's reach.
    record.LeftOffset = e.Left;
    record.RightOffset = e.Right;
    // An empty file records sector 0, unless the layout keeps what the source recorded.
    record.StartSector = e.IsDir || e.Size > 0 || table.Layout == TableLayout::Keep ? e.StartSector : 0;
    record.FileSize = e.IsDir ? table.Layers[e.SubLayer].DirSize : e.Size;
    record.FileAttribute = table.MarkReadOnly ? e.Attributes | format::kAttrReadOnly : e.Attributes;
    record.FileName = e.ImageName;
    return record;
}

} // namespace

void BodyWriter::announceLayer(const tLayer& layer) {
    checkCancelled(sink_);
    sink_.setStatus("Processing Directory " + quoted(layer.DirPath) + ".");
    sink_.refresh();
    sink_.debugLog("==> createISO: Processing " + quoted(layer.DirPath));
}

void BodyWriter::writeLayer(std::uint32_t L) {
    const tLayer& layer = table_.Layers[L];
    announceLayer(layer);
    writeTable(layer);
    for (const tFILE& file : layer.Files)
        if (!file.IsDir) writeFileData(file);
    for (const tFILE& dir : layer.Files)
        if (dir.IsDir) writeLayer(dir.SubLayer);
}

void BodyWriter::writeInPlace(const std::vector<PlacedPiece>& pieces) {
    for (const PlacedPiece& piece : pieces) {
        if (image_.position() < piece.offset && !image_.seek(piece.offset))
            throw ImageError(ErrorKind::Host, "Cannot seek in file " + image_.path());
        const tLayer& layer = table_.Layers[piece.layer];
        if (piece.file == PlacedPiece::kTable) {
            announceLayer(layer);
            writeTable(layer);
        } else {
            writeFileData(layer.Files[piece.file]);
        }
    }
}

// Built in memory and written at once: every entry whole, 0xFF around them.
void BodyWriter::writeTable(const tLayer& layer) {
    std::vector<unsigned char> table(std::size_t(layer.TableBytes), format::kTableFill);
    for (const tFILE& file : layer.Files) {
        const std::string record = encodeEntry(entryRecord(file, table_));
        std::copy(record.begin(), record.end(), table.begin() + file.TableOffset);
    }
    writeBytes(image_, table.data(), table.size());
}

// The size the plan gave file, which its entry records.
void BodyWriter::requireSize(const Stream& source, const tFILE& file) {
    const std::int64_t size = source.size();
    if (size != std::int64_t(file.Size))
        throw ImageError(ErrorKind::Host, "Cannot read file " + source.path(), "it changed during the build, from " +
                                                                 std::to_string(file.Size) + " to " +
                                                                 std::to_string(size) + " bytes");
}

void BodyWriter::writeFileData(const tFILE& file) {
    checkCancelled(sink_);
    sink_.setDetail("Injecting File " + quoted(file.Name) + ".");
    sink_.refresh();
    sink_.debugLog("==> createISO: Writing File " + quoted(file.Name));

    std::unique_ptr<Stream> source = data_.openFile(file);
    // The entry, already written, records the size the file had when listed;
    // a file written to while it is copied (grown, or changed in place) would
    // leave the image holding neither its old nor its new contents.
    const std::optional<std::int64_t> modified = source->modified();
    requireSize(*source, file);
    if (file.Size > 0) copyData(*source, std::int64_t(file.Size));
    requireSize(*source, file);
    if (source->modified() != modified)
        throw ImageError(ErrorKind::Host, "Cannot read file " + source->path(),
                         "it changed during the build (written to while it was copied)");
    source.reset();
    padTo(image_, format::kSectorSize, format::kDataFill);
}

// Copies exactly the planned size; a source that ends sooner or fails to read
// ends the build. Data moves in blocks of up to 1 MiB, and progress is
// counted per 16 KiB chunk as if copied chunk by chunk.
void BodyWriter::copyData(Stream& source, std::int64_t size) {
    buffer_.resize(std::size_t(kChunksPerBlock * format::kCopyChunk));
    ChunkProgress progress(sink_, size, ChunkProgress::ShortChunk::Read);
    std::int64_t copied = 0;
    while (copied < size) {
        checkCancelled(sink_);
        // Blocks end on the image's own 1 MiB boundaries, so that the page
        // cache can hold the image in whole large pages: a file starts on any
        // sector, and blocks counted from its start would cut every page.
        const auto block = std::int64_t(buffer_.size());
        const std::int64_t toBoundary = block - image_.position() % block;
        const auto want = std::size_t(std::min(toBoundary, size - copied));
        const std::size_t got = source.read(buffer_.data(), want);
        if (got != want) {
            std::string why = source.lastError();
            throw ImageError(ErrorKind::Host, "Cannot read file " + source.path() + ": " +
                             (why.empty() ? "it ended after " + std::to_string(copied + std::int64_t(got)) + " of " +
                                                std::to_string(size) + " bytes"
                                          : why));
        }
        const std::int64_t end = copied + std::int64_t(got);
        writeKeepingHoles(got, end == size);
        sink_.addBytesDone(std::int64_t(got));
        progress.advance(std::int64_t(got));
        copied = end;
    }
}

// Writes the first n bytes of the buffer; pieces of kChunksPerHole chunks,
// counted on the image's own boundaries, that are all zeros become holes,
// except the file's last piece, which sets the image's length. Pieces written
// side by side go in one call.
void BodyWriter::writeKeepingHoles(std::size_t n, bool lastOfFile) {
    constexpr auto kPiece = std::size_t(kChunksPerHole * format::kCopyChunk);
    const auto base = std::size_t(image_.position() % std::int64_t(kPiece)); // where byte 0 lies in its piece
    std::size_t pending = 0; // start of the bytes not yet written
    for (std::size_t at = 0, length = 0; at < n; at += length) {
        length = std::min(kPiece - (base + at) % kPiece, n - at);
        const bool last = lastOfFile && at + length == n;
        if (last || length < kPiece || !allZero(buffer_.data() + at, length)) continue;
        if (at > pending) writeBytes(image_, buffer_.data() + pending, at - pending);
        if (!image_.seek(image_.position() + std::int64_t(length)))
            throw ImageError(ErrorKind::Host, "Cannot seek in file " + image_.path());
        pending = at + length;
    }
    if (n > pending) writeBytes(image_, buffer_.data() + pending, n - pending);
}

} // namespace diskorra
