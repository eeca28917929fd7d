// Extraction: the volume check of extractISO and the directory walk processRoot,
// which recreates every directory and file of the image under the target.
#include "extract/extract_iso.hpp"

#include "image/image_walk.hpp"
#include "image/codec.hpp"
#include "image/format.hpp"
#include "host/fs.hpp"
#include "image/image_error.hpp"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace diskorra {
namespace {

namespace fmt = format;

// Chunks moved per read and write system call: fewer, larger calls copy faster (see bench_extract).
constexpr std::int64_t kChunksPerCall = 64;

std::string joinRelative(const std::string& dir, const std::string& name) { return dir.empty() ? name : dir + "/" + name; }

// One extraction: the image stream and the counters that every level of the walk shares.
class Extraction {
public:
    Extraction(Stream& image, const Volume& volume, ReportSink& sink, const StreamOpener& open)
        : image_(image), bounds_(image, volume.partitionOffset), tables_(bounds_), sink_(sink), open_(open) {}

    std::int64_t tableStart(std::uint32_t sector) const { return bounds_.byteOf(sector); }

    // Walks the table at start (size bytes) and recreates its contents in dirPath;
    // relPath is the directory's path inside the image, for messages.
    void processRoot(std::int64_t start, std::uint32_t size, const std::string& dirPath, const std::string& relPath);

private:
    void extractDirectory(const tDIRENTRY& e, const std::string& dirPath, const std::string& relPath);
    void extractFile(const tDIRENTRY& e, const std::string& dirPath, const std::string& relPath);
    void copyData(const tDIRENTRY& e, Stream& out, const std::string& relPath);
    void traceEntry(const tDIRENTRY& e);
    void log(const std::string& text) { sink_.debugLog("==> processRoot: " + text); }

    Stream& image_;
    ImageBounds bounds_;
    TableRegistry tables_;
    ReportSink& sink_;
    const StreamOpener& open_;
    // Of the entries read so far only the last one (anywhere in the extraction)
    // is ever looked at again, so only it is kept; EntryCount counts them all.
    tDIRENTRY lastEntry_;
    std::uint64_t EntryCount = 0;
    std::vector<unsigned char> buffer_;
};

void Extraction::processRoot(std::int64_t start, std::uint32_t size, const std::string& dirPath, const std::string& relPath) {
    sink_.setStatus("Extracting Files from XBox ISO...");
    log("Entry @ " + std::to_string(start));
    if (size > 0) tables_.enter(start, size, relPath);
    TableReader reader(image_, bounds_, start, size);
    tDIRENTRY e;
    std::int64_t record = 0;
    while (reader.next(e, record)) {
        if (!reader.atFirst() && EntryCount >= 1 && lastEntry_.RightOffset > 0) log("Next File @ " + std::to_string(record));
        traceEntry(e);
        ++EntryCount;
        lastEntry_ = e;
        if (!usableName(e.FileName)) {
            log("Skipped, the name cannot be used for a file or directory");
            continue;
        }
        if (e.FileAttribute & fmt::kAttrDirectory)
            extractDirectory(e, dirPath, relPath);
        else
            extractFile(e, dirPath, relPath);
    }
    if (size > 0) tables_.leave(reader.returned() > 0);
    log("Finished recursion");
}

void Extraction::traceEntry(const tDIRENTRY& e) {
    sink_.debugLog("");
    log("DIRECTORYENTRY :");
    log("Left Offset  : " + std::to_string(e.LeftOffset));
    log("Right Offset : " + std::to_string(e.RightOffset));
    log("Fileposition : " + std::to_string(fmt::sectorOffset(e.StartSector)));
    log("Filesize     : " + std::to_string(e.FileSize));
    log("Fileattribute: " + std::to_string(e.FileAttribute));
    log("Filenamelen. : " + std::to_string(e.FileNameLen));
    log("Filename     : " + fs::hostNameFromImage(e.FileName));
}

void Extraction::extractDirectory(const tDIRENTRY& e, const std::string& dirPath, const std::string& relPath) {
    std::int64_t p = image_.position();
    std::string name = fs::hostNameFromImage(e.FileName);
    std::string path = fs::joinPath(dirPath, name);
    // A directory the host refuses (a name too long once in UTF-8, a file in the way) would
    // otherwise be missing from an extraction reported as done.
    if (!fs::directoryExists(path) && !fs::createDirectory(path)) throw ImageError("Cannot create directory " + path);
    fs::setAttributes(path, e.FileAttribute | fmt::kAttrDirectory);
    if (e.StartSector != 0 && e.FileSize != 0) {
        log("Starting Recursion to :" + path);
        log("==> Start :" + std::to_string(fmt::sectorOffset(e.StartSector)));
        log("==> Size  :" + std::to_string(e.FileSize));
        processRoot(bounds_.byteOf(e.StartSector), e.FileSize, path, joinRelative(relPath, name));
    }
    image_.seek(p);
    log("Back at :" + dirPath + " @ " + std::to_string(p));
}

void Extraction::extractFile(const tDIRENTRY& e, const std::string& dirPath, const std::string& relPath) {
    std::int64_t p = image_.position();
    log("Extract OldPos = " + std::to_string(p));
    std::string name = fs::hostNameFromImage(e.FileName);
    sink_.setDetail("Extracting \"" + name + "\".");
    sink_.refresh();
    log("Extracting \"" + name + "\"");
    std::string rel = joinRelative(relPath, name);
    // Checked before the file is created, so a corrupt entry costs no existing file.
    if (e.FileSize > 0) bounds_.checkFileData(bounds_.byteOf(e.StartSector), e.FileSize, rel);

    std::string path = fs::joinPath(dirPath, name);
    {
        std::unique_ptr<Stream> out = open_(path, OpenMode::Create);
        try {
            if (e.FileSize > 0) copyData(e, *out, rel);
        } catch (...) {
            // A half-written file must not pass for an extracted one.
            out.reset();
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
            throw;
        }
    }
    fs::setAttributes(path, e.FileAttribute);
    image_.seek(p);
    log("Extract Back at = " + std::to_string(image_.position()));
}

void Extraction::copyData(const tDIRENTRY& e, Stream& out, const std::string& relPath) {
    const std::int64_t size = e.FileSize;
    const std::int64_t chunks = size / fmt::kCopyChunk;
    sink_.setProgressMax(int(chunks));
    sink_.setProgressPosition(0);
    image_.seek(bounds_.byteOf(e.StartSector));
    buffer_.resize(std::size_t(kChunksPerCall * fmt::kCopyChunk));

    auto move = [&](std::size_t n) {
        std::size_t got = image_.read(buffer_.data(), n);
        if (got != n) {
            std::string why = image_.lastError();
            throw ImageError("Cannot read the data of file \"" + relPath + "\" from image " + image_.path() +
                             (why.empty() ? ": unexpected end of file" : ": " + why));
        }
        writeBytes(out, buffer_.data(), n);
    };
    // Whole chunks go kChunksPerCall at a time; the bar still moves at every
    // twentieth chunk, as if they had been copied one by one.
    for (std::int64_t done = 0; done < chunks;) {
        std::int64_t n = std::min(kChunksPerCall, chunks - done);
        move(std::size_t(n * fmt::kCopyChunk));
        for (std::int64_t chunk = done + 1; chunk <= done + n; ++chunk)
            if (chunk % fmt::kProgressEveryChunks == 0) sink_.setProgressPosition(int(chunk));
        done += n;
    }
    std::size_t rest = std::size_t(size - chunks * fmt::kCopyChunk);
    if (rest > 0) move(rest);
}

} // namespace

bool extractISO(const std::string& imagePath, const std::string& targetDir, ReportSink& sink, const StreamOpener& open) {
    std::unique_ptr<Stream> image = open(imagePath, OpenMode::Read);
    std::optional<Volume> volume = findVolume(*image);
    if (!volume) {
        sink.notice("Not a valid XBOX ISO File.\rPlease check your filename.", "Extract ISO Notice:");
        return false;
    }
    sink.debugLog("==> processRoot: Found Magic String \"" + volume->magic + "\"");
    if (volume->partitionOffset != 0)
        sink.debugLog("==> processRoot: Game partition @ " + std::to_string(volume->partitionOffset));
    Extraction extraction(*image, *volume, sink, open);
    extraction.processRoot(extraction.tableStart(volume->rootSector), volume->rootSize, targetDir, "");
    return true;
}

} // namespace diskorra
