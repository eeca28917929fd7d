// The tree writer: a visitor of the walk that recreates what the selection
// picks under the target directory and reports it through the sink.
#include "extract/tree_writer.hpp"

#include "extract/file_blocks.hpp"
#include "host/file_stream.hpp"
#include "host/fs.hpp"
#include "image/chunk_progress.hpp"
#include "image/codec.hpp"
#include "image/format.hpp"
#include "image/image_error.hpp"
#include "image/zero_bytes.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace diskorra {
namespace {

namespace fmt = format;

// Chunks moved per copy inside the kernel: fewer, larger calls copy faster
// (see bench_extract); bytes that must be read or decoded go at most
// FileBlocks::kMostRead at a time whatever this is.
constexpr std::int64_t kChunksPerCall = 512;
// The block size of common file systems: a block of zeros this long is left a hole.
constexpr std::size_t kHoleBlock = 4096;

// Writes n bytes, passing over each all-zero block with a seek, so that where
// the file system keeps holes the zeros take no space (as cp --sparse=always).
void writeSparse(Stream& out, const unsigned char* data, std::size_t n) {
    std::size_t written = 0;
    for (std::size_t at = 0; at < n; at += kHoleBlock) {
        const std::size_t length = std::min(kHoleBlock, n - at);
        if (!allZero(data + at, length)) continue;
        if (at > written) writeBytes(out, data + written, at - written);
        if (!out.seek(out.position() + std::int64_t(length))) throw ImageError(ErrorKind::Host, "Cannot seek in file " + out.path());
        written = at + length;
    }
    if (n > written) writeBytes(out, data + written, n - written);
}

class TreeWriter final : public ImageVisitor {
public:
    TreeWriter(ImageWalk& walk, SectorSource& source, TargetDirectory target, ReportSink& sink,
               const TreeSelection& selection, const OutputWrapper& wrapOutput)
        : walk_(walk), source_(source), target_(std::move(target)), sink_(sink), selection_(selection),
          wrapOutput_(wrapOutput) {
        // Decoding (every kind but plain) takes a core of its own: the next
        // block is read and decoded while this one is written.
        if (source.container().kind != ContainerKind::Plain) helper_.emplace();
    }

    void enterTable(const WalkTable& table) override {
        checkCancelled(sink_);
        sink_.setStatus("Extracting Files from XBox ISO...");
        log("Entry @ " + std::to_string(table.start));
    }
    void leaveTable(const WalkTable&) override { log("Finished recursion"); }
    void onEntry(const WalkEntry& e) override;
    void onFile(const WalkEntry& e) override;
    bool enterDirectory(const WalkEntry& e) override;
    void leaveDirectory(const WalkEntry& e) override;

    TreeWritten written;

private:
    TargetDirectory* destination(const WalkEntry& e);
    const std::string& parentPath() const { return !inside_.empty() && inside_.back() ? inside_.back()->path() : target_.path(); }
    void copyData(const WalkEntry& e, Stream& out);
    void copyBlock(const WalkEntry& e, const FileBlock& block, FileBlocks& blocks, Stream& out);
    void log(const std::string& text) { sink_.debugLog("==> processRoot: " + text); }

    ImageWalk& walk_;
    SectorSource& source_;
    TargetDirectory target_;
    // Per directory being walked: where its copy is, or nothing when it is
    // not written (not selected, or skipped).
    std::vector<std::optional<TargetDirectory>> inside_;
    ReportSink& sink_;
    const TreeSelection& selection_;
    const OutputWrapper& wrapOutput_;
    // Of the entries read so far only the last one (anywhere in the walk) is
    // ever looked at again, so only its right offset is kept; EntryCount counts them all.
    std::uint32_t lastRightOffset_ = 0;
    std::uint64_t EntryCount = 0;
    std::vector<unsigned char> buffer_;
    std::optional<HelperThread> helper_; // for containers: reads and decodes ahead
};

// Into the copy of its directory when that is written, into the target when
// the entry is selected itself, nowhere otherwise.
TargetDirectory* TreeWriter::destination(const WalkEntry& e) {
    if (!inside_.empty() && inside_.back()) return &*inside_.back();
    if (!selection_.named) return inside_.empty() ? &target_ : nullptr;
    return selection_.named->count(e.recordPosition) ? &target_ : nullptr;
}

void TreeWriter::onEntry(const WalkEntry& entry) {
    const tDIRENTRY& e = entry.record;
    if (!entry.firstInTable && EntryCount >= 1 && lastRightOffset_ > 0)
        log("Next File @ " + std::to_string(entry.recordPosition));
    sink_.debugLog("");
    log("DIRECTORYENTRY :");
    log("Left Offset  : " + std::to_string(e.LeftOffset));
    log("Right Offset : " + std::to_string(e.RightOffset));
    log("Fileposition : " + std::to_string(entry.dataPosition));
    log("Filesize     : " + std::to_string(e.FileSize));
    log("Fileattribute: " + std::to_string(e.FileAttribute));
    log("Filenamelen. : " + std::to_string(e.FileNameLen));
    log("Filename     : " + fs::hostNameFromImage(e.FileName));
    ++EntryCount;
    lastRightOffset_ = e.RightOffset;
    if (!entry.usable) log("Skipped, the name cannot be used for a file or directory");
}

bool TreeWriter::enterDirectory(const WalkEntry& e) {
    TargetDirectory* into = destination(e);
    if (!into) {
        inside_.emplace_back();
        return selection_.onTheWay.count(e.recordPosition) > 0;
    }
    // A directory the host refuses (a name too long once in UTF-8, a file or a link in
    // the way) would otherwise be missing from a tree reported as written.
    if (fs::hostReservesName(e.hostName)) {
        log("Skipped, the name is reserved by the host system");
        inside_.emplace_back();
        return false;
    }
    TargetDirectory sub = into->enter(e.hostName);
    if (e.hasTable) {
        log("Starting Recursion to :" + sub.path());
        log("==> Start :" + std::to_string(e.dataPosition));
        log("==> Size  :" + std::to_string(e.record.FileSize));
    }
    inside_.emplace_back(std::move(sub));
    ++written.directories;
    return true;
}

void TreeWriter::leaveDirectory(const WalkEntry& e) {
    std::optional<TargetDirectory> written = std::move(inside_.back());
    inside_.pop_back();
    if (!written) return;
    written->applyAttributes(e.record.FileAttribute | fmt::kAttrDirectory);
    written.reset();
    log("Back at :" + parentPath() + " @ " + std::to_string(e.endPosition));
}

void TreeWriter::onFile(const WalkEntry& e) {
    checkCancelled(sink_);
    TargetDirectory* into = destination(e);
    if (!into) return;
    log("Extract OldPos = " + std::to_string(e.endPosition));
    std::string name = fs::hostNameFromImage(e.record.FileName);
    sink_.setDetail("Extracting \"" + name + "\".");
    sink_.refresh();
    log("Extracting \"" + name + "\"");
    if (fs::hostReservesName(name)) {
        log("Skipped, the name is reserved by the host system");
        return;
    }

    // Written under a temporary name: a failure removes it and leaves the old file as it was.
    std::unique_ptr<Stream> out = into->createFile(name, e.record.FileAttribute);
    if (wrapOutput_) out = wrapOutput_(std::move(out));
    if (e.record.FileSize > 0) copyData(e, *out);
    out->commit();
    out.reset();
    ++written.files;
    written.bytes += e.record.FileSize;
    log("Extract Back at = " + std::to_string(e.endPosition));
}

// Whole chunks go kChunksPerCall at a time, inside the kernel where it can
// copy between the two files.
void TreeWriter::copyData(const WalkEntry& e, Stream& out) {
    const std::int64_t size = e.record.FileSize;
    ChunkProgress progress(sink_, size, ChunkProgress::ShortChunk::Uncounted);
    FileBlocks blocks(walk_, source_, helper_ ? &*helper_ : nullptr, e, kChunksPerCall * fmt::kCopyChunk);
    for (;;) {
        checkCancelled(sink_);
        const FileBlock* block = blocks.next();
        if (!block) break;
        copyBlock(e, *block, blocks, out);
        sink_.addBytesDone(std::int64_t(block->size));
        progress.advance(std::int64_t(block->size));
    }
    endAt(out, size);
}

// The block's stored runs are copied inside the kernel; what the kernel does
// not copy (another file system, a stream that is no host file) is read here.
void TreeWriter::copyBlock(const WalkEntry& e, const FileBlock& block, FileBlocks& blocks, Stream& out) {
    std::size_t copied = 0;
    for (const StoredRun& run : block.runs) {
        const std::size_t got = copyFileRange(*run.file, run.offset, out, std::size_t(run.length));
        copied += got;
        if (got < std::size_t(run.length)) break;
    }
    if (copied < block.stored) {
        blocks.pause(); // the image is this thread's while it reads
        const std::size_t n = block.stored - copied;
        // Grown only: a vector resized up for every file would zero its new bytes each time.
        if (buffer_.size() < n) buffer_.resize(n);
        walk_.readFileData(e, block.offset + std::int64_t(copied), buffer_.data(), n);
        writeSparse(out, buffer_.data(), n);
    }
    writeSparse(out, block.rest.data(), block.rest.size());
}

} // namespace

TreeWritten writeTree(ImageWalk& walk, SectorSource& source, TargetDirectory target, ReportSink& sink,
                      const TreeSelection& selection, const OutputWrapper& wrapOutput) {
    TreeWriter writer(walk, source, std::move(target), sink, selection, wrapOutput);
    walk.run(writer);
    return writer.written;
}

} // namespace diskorra
