// CCI and CSO writers: the image is gathered in windows of sectors, each
// window compressed on every core while the next one is gathered, and its
// records written in order.
#include "image/container_writers.hpp"

#include "image/container_format.hpp"
#include "image/format.hpp"
#include "image/image_error.hpp"
#include "image/little_endian.hpp"
#include "image/sector_compressor.hpp"

#include <algorithm>
#include <cstring>
#include <deque>
#include <future>

namespace diskorra {
namespace {

constexpr std::size_t kSector = std::size_t(format::kSectorSize);
constexpr std::size_t kWindowSectors = 2048;   // 4 MiB of image held at a time, twice, with its blocks
constexpr std::int64_t kMaxRecordOffset = std::int64_t(1) << 33; // 31 bits of 4-byte units
constexpr std::size_t kOutputBuffer = 1 << 20; // records go to the file a MiB at a time
// The most entries one file's index may have: enough for an image of 16 GiB
// (twice a dual-layer disc). Memory does not grow with it: CSO writes its
// index into its place as the records come, CCI keeps 2 bytes a record.
constexpr std::size_t kMaxIndexEntries = std::size_t(8) << 20;
constexpr std::size_t kIndexBatch = 16 * 1024; // entries encoded and written at a time

[[noreturn]] void refuseIndex(const std::string& description, std::uint64_t entries) {
    throw ImageError(ErrorKind::Refused, "Cannot write " + description + ": its index would have " + std::to_string(entries) +
                     " entries, more than the " + std::to_string(kMaxIndexEntries) +
                     " one file of this kind may hold here (an image of 16 GiB); write a plain image or split it");
}

void putLE(std::vector<unsigned char>& out, std::uint64_t value, int bytes) {
    out.resize(out.size() + std::size_t(bytes));
    storeLE(out.data() + out.size() - std::size_t(bytes), value, bytes);
}

// One file of the output, written at its end except when fields are filled in later.
struct Part {
    int number = 0; // 1, 2, ...
    std::unique_ptr<Stream> file;
    std::int64_t end = 0;                // bytes put, those still pending included
    std::vector<unsigned char> pending;  // put but not yet written
};

class CompressedWriter : public ImageWriter {
public:
    CompressedWriter(const OutputFormat& format, std::string description, PartOpener openPart)
        : split_(format.split), splitAt_(format.splitAt), description_(std::move(description)), openPart_(std::move(openPart)),
          compressor_(format.level, format.threads), window_(kWindowSectors * kSector) {}

    std::size_t write(const void* buffer, std::size_t count) override {
        if (failed()) return 0;
        const auto* bytes = static_cast<const unsigned char*>(buffer);
        std::size_t done = 0;
        try {
            while (done < count) {
                const std::size_t n = std::min(count - done, window_.size() - filled_);
                if (bytes)
                    std::memcpy(window_.data() + filled_, bytes + done, n);
                else
                    std::memset(window_.data() + filled_, 0, n);
                filled_ += n;
                done += n;
                position_ += std::int64_t(n);
                if (filled_ == window_.size()) flushWindow();
            }
        } catch (const ImageError& e) {
            noteFailure(e);
            return 0;
        }
        return done;
    }

    bool seek(std::int64_t position) override {
        if (position < position_) return false;
        const std::size_t n = std::size_t(position - position_);
        return write(nullptr, n) == n;
    }

    void finish() override {
        throwFailure();
        if (filled_ % kSector != 0)
            throw ImageError(ErrorKind::Refused, "Cannot write " + description_ + ": the image does not end on a whole sector");
        flushWindow();
        writeCompressed();
        complete();
    }

    int parts() const override { return parts_; }
    std::int64_t position() const override { return position_; }
    std::int64_t size() const override { return position_; }
    const std::string& path() const override { return description_; }

protected:
    // Writes the record of one sector, given the sector and its LZ4 block.
    virtual void addRecord(const unsigned char* sector, const std::vector<unsigned char>& block) = 0;
    // Writes what follows the last record: indexes, headers, padding.
    virtual void complete() = 0;

    Part openNextPart() {
        Part part;
        part.number = ++parts_;
        part.file = openPart_(part.number);
        return part;
    }

    void put(Part& part, const void* data, std::size_t n) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        part.pending.insert(part.pending.end(), bytes, bytes + n);
        part.end += std::int64_t(n);
        if (part.pending.size() >= kOutputBuffer) writePending(part);
    }

    // Writes bytes over what was put at at; what is put next still goes at the part's end.
    void putAt(Part& part, std::int64_t at, const std::vector<unsigned char>& bytes) {
        writePending(part);
        if (!part.file->seek(at) || part.file->write(bytes.data(), bytes.size()) != bytes.size() ||
            !part.file->seek(part.end))
            fail(*part.file);
    }

    void putZeros(Part& part, std::size_t n) {
        static const unsigned char zeros[0x4000] = {};
        for (std::size_t done = 0; done < n;) {
            const std::size_t k = std::min(n - done, sizeof zeros);
            put(part, zeros, k);
            done += k;
        }
    }

    // A part that is complete: what it still holds is written, and it is kept for the commit.
    void closePart(Part& part) {
        writePending(part);
        keepPart(part.number, std::move(part.file));
    }

    void padPart(Part& part, std::size_t multiple) {
        putZeros(part, std::size_t((multiple - std::size_t(part.end) % multiple) % multiple));
    }

    std::uint32_t indexEntry(std::int64_t offset, bool compressed) const {
        if (offset >= kMaxRecordOffset)
            throw ImageError(ErrorKind::Refused, "Cannot write " + description_ +
                             ": one file of this kind holds at most 8 GiB of records; write it split");
        return std::uint32_t(offset >> format::kContainerIndexAlignment) | (compressed ? format::kIndexCompressed : 0);
    }

    [[noreturn]] void fail(const Stream& file) const {
        throw ImageError(ErrorKind::Host, "Cannot write to file " + file.path(), file.lastError());
    }

    const bool split_;
    const std::int64_t splitAt_; // a split output moves on once a part's end passes this
    const std::string description_;

private:
    void writePending(Part& part) {
        if (part.pending.empty()) return;
        if (part.file->write(part.pending.data(), part.pending.size()) != part.pending.size()) fail(*part.file);
        part.pending.clear();
    }

    // Writes the records of the window being compressed, then hands the full
    // window to the compressor and gathers the next one in the other buffer.
    void flushWindow() {
        writeCompressed();
        compressedCount_ = filled_ / kSector;
        std::swap(window_, compressedWindow_);
        window_.resize(compressedWindow_.size());
        filled_ = 0;
        compressing_ = std::async(std::launch::async, [this] {
            compressor_.compress(compressedWindow_.data(), compressedCount_, blocks_);
        });
    }

    void writeCompressed() {
        if (!compressing_.valid()) return;
        compressing_.get();
        for (std::size_t i = 0; i < compressedCount_; ++i) addRecord(compressedWindow_.data() + i * kSector, blocks_[i]);
        compressedCount_ = 0;
    }

    PartOpener openPart_;
    SectorCompressor compressor_;
    std::vector<unsigned char> window_;
    std::vector<std::vector<unsigned char>> blocks_;
    std::vector<unsigned char> compressedWindow_; // the window the compressor has, and its sectors
    std::size_t compressedCount_ = 0;
    std::size_t filled_ = 0;
    std::int64_t position_ = 0;
    int parts_ = 0;
    std::future<void> compressing_; // last: waited for before the buffers it uses go
};

// CCI: each slice a file of its own with a 32-byte header, the records, and
// an index after them.
class CciWriter : public CompressedWriter {
public:
    CciWriter(const OutputFormat& format, std::string description, PartOpener openPart)
        : CompressedWriter(format, std::move(description), std::move(openPart)) {}

private:
    static constexpr std::size_t kHeaderSize = format::kCciHeaderSize;
    static constexpr std::size_t kLargestCompressed = 2039; // a shorter LZ4 block is worth a record

    void addRecord(const unsigned char* sector, const std::vector<unsigned char>& block) override {
        if (!slice_.file) openSlice();
        // A slice moves on before a sector that could take it, with its index
        // (one entry per sector and one for the end), past the split point:
        // the rule of libCCI (Team-Resurgent/libCCI, src/cci_writer.c and
        // FORMAT.md section 7), so no slice passes it, index included.
        if (split_ && !index_.empty() &&
            slice_.end + std::int64_t(index_.size() + 2) * 4 + std::int64_t(kSector) > splitAt_) {
            closeSlice();
            openSlice();
        }
        if (index_.size() + 1 >= kMaxIndexEntries) refuseIndex(description_, index_.size() + 2);
        const bool compressed = block.size() <= kLargestCompressed;
        indexEntry(slice_.end, compressed); // refuses an offset the index cannot hold
        if (compressed) {
            const auto pad = static_cast<unsigned char>((4 - (1 + block.size()) % 4) % 4);
            record_.assign(1, pad);
            record_.insert(record_.end(), block.begin(), block.end());
            record_.resize(record_.size() + pad, 0);
            put(slice_, record_.data(), record_.size());
        } else {
            put(slice_, sector, kSector);
        }
        const std::size_t units = (compressed ? record_.size() : kSector) >> format::kContainerIndexAlignment;
        index_.push_back(std::uint16_t(units | (compressed ? kCompressedLength : 0)));
    }

    void complete() override {
        if (!slice_.file && parts() == 0) openSlice(); // an empty image is still one slice
        if (slice_.file) closeSlice();
    }

    void openSlice() {
        slice_ = openNextPart();
        const unsigned char header[kHeaderSize] = {};
        put(slice_, header, sizeof header); // filled in when the slice is closed
        index_.clear();
    }

    // The index from the records' lengths: each entry the sum of those before.
    void closeSlice() {
        const std::int64_t indexOffset = slice_.end;
        const std::uint64_t decoded = std::uint64_t(index_.size()) * kSector;
        std::vector<unsigned char> bytes;
        std::int64_t offset = std::int64_t(kHeaderSize);
        for (std::uint16_t length : index_) {
            putLE(bytes, indexEntry(offset, (length & kCompressedLength) != 0), 4);
            offset += std::int64_t(length & ~kCompressedLength) << format::kContainerIndexAlignment;
            if (bytes.size() >= 4 * kIndexBatch) {
                put(slice_, bytes.data(), bytes.size());
                bytes.clear();
            }
        }
        putLE(bytes, indexEntry(indexOffset, false), 4);
        put(slice_, bytes.data(), bytes.size());

        format::CciHeader fields;
        fields.decodedSize = decoded;
        fields.indexOffset = std::uint64_t(indexOffset);
        unsigned char header[kHeaderSize];
        format::encodeCciHeader(fields, header);
        putAt(slice_, 0, std::vector<unsigned char>(std::begin(header), std::end(header)));
        closePart(slice_);
    }

    static constexpr std::uint16_t kCompressedLength = 0x8000;

    Part slice_;
    // Per record of the slice: its length in 4-byte units, kCompressedLength if compressed.
    std::deque<std::uint16_t> index_;
    std::vector<unsigned char> record_;
};

// CSO: header and the whole index at the start of the first part; records
// follow, in later parts with offsets counted from each part's start.
class CsoWriter : public CompressedWriter {
public:
    CsoWriter(const OutputFormat& format, std::int64_t imageSize, std::string description, PartOpener openPart)
        : CompressedWriter(format, std::move(description), std::move(openPart)), imageSize_(imageSize),
          entries_(indexEntries(imageSize, description_)) {}

private:
    static constexpr std::size_t kHeaderSize = format::kCsoHeaderSize;

    // The whole index sits before the records, so it is sized from the plan
    // before the first sector comes in; a plan past the bound is refused then.
    static std::size_t indexEntries(std::int64_t imageSize, const std::string& description) {
        const std::uint64_t entries = std::uint64_t(imageSize / format::kSectorSize) + 1;
        if (imageSize < 0 || entries > kMaxIndexEntries) refuseIndex(description, entries);
        return std::size_t(entries);
    }

    void addRecord(const unsigned char* sector, const std::vector<unsigned char>& block) override {
        start();
        if (partFull_) nextPart();
        if (records_ + 1 >= entries_)
            throw ImageError(ErrorKind::Refused, "Cannot write " + description_ + ": the image is longer than the " +
                             std::to_string(imageSize_) + " bytes announced");
        const bool compressed = block.size() + 4 + 12 < kSector;
        noteEntry(indexEntry(current().end, compressed));
        if (compressed) {
            record_.clear();
            putLE(record_, block.size(), 4);
            record_.insert(record_.end(), block.begin(), block.end());
            record_.resize((record_.size() + 3) / 4 * 4, 0);
            put(current(), record_.data(), record_.size());
        } else {
            put(current(), sector, kSector);
        }
        if (split_ && current().end > splitAt_) partFull_ = true;
    }

    void complete() override {
        start();
        if (records_ + 1 != entries_)
            throw ImageError(ErrorKind::Refused, "Cannot write " + description_ + ": the image ended after " +
                             std::to_string(records_ * kSector) + " of the " + std::to_string(imageSize_) +
                             " bytes announced");
        noteEntry(indexEntry(current().end, false));
        writeIndex();
        padPart(current(), std::size_t(format::kCsoPartMultiple));

        format::CsoHeader fields;
        fields.totalSize = std::uint64_t(imageSize_);
        unsigned char header[kHeaderSize];
        format::encodeCsoHeader(fields, header);
        putAt(first_, 0, std::vector<unsigned char>(std::begin(header), std::end(header)));
        closePart(first_);
        if (later_.file) closePart(later_);
    }

    // The first part starts with room for the header and the index.
    void start() {
        if (first_.file) return;
        first_ = openNextPart();
        putZeros(first_, kHeaderSize + entries_ * 4);
    }

    // Entries go into their room a batch at a time, so the index is never held whole.
    void noteEntry(std::uint32_t entry) {
        putLE(batch_, entry, 4);
        ++records_;
        if (batch_.size() >= 4 * kIndexBatch) writeIndex();
    }

    void writeIndex() {
        if (batch_.empty()) return;
        const std::size_t first = records_ - batch_.size() / 4;
        putAt(first_, std::int64_t(kHeaderSize + first * 4), batch_);
        batch_.clear();
    }

    void nextPart() {
        padPart(current(), std::size_t(format::kCsoPartMultiple));
        if (later_.file) closePart(later_);
        later_ = openNextPart();
        partFull_ = false;
    }

    Part& current() { return later_.file ? later_ : first_; }

    std::int64_t imageSize_;
    std::size_t entries_;               // the index's: one per sector, and the end
    std::size_t records_ = 0;           // entries noted, the end's included once complete
    std::vector<unsigned char> batch_;  // entries noted but not yet in their place
    Part first_, later_;
    bool partFull_ = false;
    std::vector<unsigned char> record_;
};

} // namespace

std::unique_ptr<ImageWriter> makeCciWriter(const OutputFormat& format, std::int64_t,
                                           const std::string& description, PartOpener openPart) {
    return std::make_unique<CciWriter>(format, description, std::move(openPart));
}

std::unique_ptr<ImageWriter> makeCsoWriter(const OutputFormat& format, std::int64_t imageSize,
                                           const std::string& description, PartOpener openPart) {
    return std::make_unique<CsoWriter>(format, imageSize, description, std::move(openPart));
}

} // namespace diskorra
