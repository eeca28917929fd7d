// Extraction: extractISO checks the volume, a first walk adds up the files to
// create, then a visitor of the image walk recreates every directory and file
// of the image under the target.
#include "extract/extract_iso.hpp"

#include "extract/file_blocks.hpp"
#include "host/file_stream.hpp"
#include "image/codec.hpp"
#include "image/image_walk.hpp"
#include "image/open_image.hpp"
#include "image/figures.hpp"
#include "image/format.hpp"
#include "host/fs.hpp"
#include "host/target_directory.hpp"
#include "image/image_error.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace diskorra {
namespace {

namespace fmt = format;

// Chunks moved per read and write system call: fewer, larger calls copy faster (see bench_extract).
constexpr std::int64_t kChunksPerCall = 64;
// The block size of common file systems: a block of zeros this long is left a hole.
constexpr std::size_t kHoleBlock = 4096;

bool allZero(const unsigned char* data, std::size_t n) {
    return n == 0 || (data[0] == 0 && std::memcmp(data, data + 1, n - 1) == 0);
}

void seekPast(Stream& out, std::int64_t n) {
    if (!out.seek(out.position() + n)) throw ImageError("Cannot seek in file " + out.path());
}

// Writes n bytes, passing over each all-zero block with a seek, so that where
// the file system keeps holes the zeros take no space (as cp --sparse=always).
void writeSparse(Stream& out, const unsigned char* data, std::size_t n) {
    std::size_t written = 0;
    for (std::size_t at = 0; at < n; at += kHoleBlock) {
        const std::size_t length = std::min(kHoleBlock, n - at);
        if (!allZero(data + at, length)) continue;
        if (at > written) writeBytes(out, data + written, at - written);
        seekPast(out, std::int64_t(length));
        written = at + length;
    }
    if (n > written) writeBytes(out, data + written, n - written);
}

// The walk before any writing: the bytes of the files extraction will create.
class FileBytes final : public ImageVisitor {
public:
    explicit FileBytes(ReportSink& sink) : sink_(sink) {}
    void enterTable(const WalkTable&) override { checkCancelled(sink_); }
    void onFile(const WalkEntry& e) override {
        total += e.record.FileSize;
        ++files;
    }
    std::int64_t total = 0;
    std::int64_t files = 0;

private:
    ReportSink& sink_;
};

// One extraction: a visitor of the walk that recreates what it finds under
// the target directory and reports it through the sink.
class Extraction final : public ImageVisitor {
public:
    // source is what the image is stored in: file data it holds as it is is
    // copied straight from there, inside the kernel.
    Extraction(ImageWalk& walk, SectorSource& source, TargetDirectory target, ReportSink& sink,
               const ExtractOptions& options)
        : walk_(walk), source_(source), sink_(sink), options_(options) {
        dirs_.push_back(std::move(target));
        // Decoding takes a core of its own: the next block is read and decoded while this one is written.
        const ContainerKind kind = source.container().kind;
        if (kind == ContainerKind::Cci || kind == ContainerKind::Cso) helper_.emplace();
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

private:
    void copyData(const WalkEntry& e, Stream& out);
    void copyBlock(const WalkEntry& e, const FileBlock& block, FileBlocks& blocks, Stream& out);
    void log(const std::string& text) { sink_.debugLog("==> processRoot: " + text); }

    ImageWalk& walk_;
    SectorSource& source_;
    std::vector<TargetDirectory> dirs_; // each directory being walked, the target first
    ReportSink& sink_;
    const ExtractOptions& options_;
    // Of the entries read so far only the last one (anywhere in the extraction)
    // is ever looked at again, so only its right offset is kept; EntryCount counts them all.
    std::uint32_t lastRightOffset_ = 0;
    std::uint64_t EntryCount = 0;
    bool skippedDirectory_ = false; // enterDirectory refused the directory leaveDirectory is about to close
    std::vector<unsigned char> buffer_;
    std::optional<HelperThread> helper_; // for containers: reads and decodes ahead
};

void Extraction::onEntry(const WalkEntry& entry) {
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

bool Extraction::enterDirectory(const WalkEntry& e) {
    // A directory the host refuses (a name too long once in UTF-8, a file or a link in
    // the way) would otherwise be missing from an extraction reported as done.
    if (fs::hostReservesName(e.hostName)) {
        log("Skipped, the name is reserved by the host system");
        skippedDirectory_ = true;
        return false;
    }
    TargetDirectory sub = dirs_.back().enter(e.hostName);
    if (e.hasTable) {
        log("Starting Recursion to :" + sub.path());
        log("==> Start :" + std::to_string(e.dataPosition));
        log("==> Size  :" + std::to_string(e.record.FileSize));
    }
    dirs_.push_back(std::move(sub));
    return true;
}

void Extraction::leaveDirectory(const WalkEntry& e) {
    if (std::exchange(skippedDirectory_, false)) return;
    dirs_.back().applyAttributes(e.record.FileAttribute | fmt::kAttrDirectory);
    dirs_.pop_back();
    log("Back at :" + dirs_.back().path() + " @ " + std::to_string(e.endPosition));
}

void Extraction::onFile(const WalkEntry& e) {
    checkCancelled(sink_);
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
    std::unique_ptr<Stream> out = dirs_.back().createFile(name, e.record.FileAttribute);
    if (options_.wrapOutput) out = options_.wrapOutput(std::move(out));
    if (e.record.FileSize > 0) copyData(e, *out);
    out->commit();
    out.reset();
    log("Extract Back at = " + std::to_string(e.endPosition));
}

// Whole chunks go kChunksPerCall at a time, inside the kernel where it can
// copy between the two files; the bar still moves at every twentieth chunk, as
// if they had been copied one by one.
void Extraction::copyData(const WalkEntry& e, Stream& out) {
    const std::int64_t size = e.record.FileSize;
    const std::int64_t chunks = size / fmt::kCopyChunk;
    sink_.setProgressMax(int(chunks));
    sink_.setProgressPosition(0);
    std::int64_t chunksDone = 0;
    FileBlocks blocks(walk_, source_, helper_ ? &*helper_ : nullptr, e, kChunksPerCall * fmt::kCopyChunk);
    for (;;) {
        checkCancelled(sink_);
        const FileBlock* block = blocks.next();
        if (!block) break;
        copyBlock(e, *block, blocks, out);
        const std::int64_t done = block->offset + std::int64_t(block->size);
        sink_.addBytesDone(std::int64_t(block->size));
        const std::int64_t reached = std::min(chunks, done / fmt::kCopyChunk);
        for (std::int64_t chunk = chunksDone + 1; chunk <= reached; ++chunk)
            if (chunk % fmt::kProgressEveryChunks == 0) sink_.setProgressPosition(int(chunk));
        chunksDone = reached;
    }
    // A file that ends in a hole gets its length from a last zero byte.
    if (out.size() < size) {
        seekPast(out, size - 1 - out.position());
        const unsigned char zero = 0;
        writeBytes(out, &zero, 1);
    }
}

// The block's stored runs are copied inside the kernel; what the kernel does
// not copy (another file system, a stream that is no host file) is read here.
void Extraction::copyBlock(const WalkEntry& e, const FileBlock& block, FileBlocks& blocks, Stream& out) {
    std::size_t copied = 0;
    for (const StoredRun& run : block.runs) {
        const std::size_t got = copyFileRange(*run.file, run.offset, out, std::size_t(run.length));
        copied += got;
        if (got < std::size_t(run.length)) break;
    }
    if (copied < block.stored) {
        blocks.pause(); // the image is this thread's while it reads
        buffer_.resize(block.stored - copied);
        walk_.readFileData(e, block.offset + std::int64_t(copied), buffer_.data(), buffer_.size());
        writeSparse(out, buffer_.data(), buffer_.size());
    }
    writeSparse(out, block.rest.data(), block.rest.size());
}

} // namespace

bool extractISO(const std::string& imagePath, const std::string& targetDir, ReportSink& sink, const StreamOpener& open,
                const ExtractOptions& options) {
    std::vector<fs::FileId> imageFiles; // nothing extracted may replace them
    OpenedImage image = openImage(imagePath, notingReadFiles(open, imageFiles));
    if (!image.volume) {
        sink.notice("Not a valid XBOX ISO File.\rPlease check your filename.", "Extract ISO Notice:");
        return false;
    }
    sink.debugLog("==> processRoot: Found Magic String \"" + image.volume->magic + "\"");
    if (image.volume->partitionOffset != 0)
        sink.debugLog("==> processRoot: Game partition @ " + std::to_string(image.volume->partitionOffset));
    WalkedImage walked(std::move(image));
    TargetDirectory target(targetDir, options.foldsCase);
    target.keepOff(std::move(imageFiles));

    // A walk of the tables alone first: a corrupt image or a tiny one that
    // claims terabytes stops here, before anything is written, and the total
    // gives the progress of the whole operation.
    FileBytes files(sink);
    walked.walk().run(files);
    // Before the space check: a read-only file system has no free space, and that is not the reason.
    if (fs::onReadOnlyFileSystem(targetDir))
        throw ImageError("Cannot extract into " + targetDir + ": it is on a read-only file system");
    if (options.checkFreeSpace) {
        std::optional<std::int64_t> free = fs::freeSpace(targetDir);
        if (free && files.total > *free)
            throw ImageError("Not enough free space in " + targetDir + ": the image's files take " + groupedCount(files.total) +
                             " bytes and only " + groupedCount(*free) + " bytes are free");
    }
    sink.setTotalBytes(files.total);
    sink.setTotalFiles(files.files);

    ImageWalk& walk = walked.newWalk();
    Extraction extraction(walk, *walked.opened().source, std::move(target), sink, options);
    walk.run(extraction);
    return true;
}

} // namespace diskorra
