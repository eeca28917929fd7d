// The plain writer (one file, or parts of at most kSplitPartSize bytes), the
// commit of a written set and the choice of writer by the kind's record.
#include "image/image_writer.hpp"

#include "image/codec.hpp"
#include "image/container_kinds.hpp"
#include "image/container_writers.hpp"
#include "image/format.hpp"
#include "image/image_error.hpp"

#include <algorithm>
#include <exception>

namespace diskorra {
namespace {

// Cuts the incoming bytes into parts, with one part open at a time. position_ counts in the whole
// image and current_ is the number of the latest part opened, 0 before the first; completed parts
// are held by keepPart until commit.
class PlainWriter : public ImageWriter {
public:
    PlainWriter(std::int64_t partSize, std::string description, PartOpener openPart)
        : partSize_(partSize), description_(std::move(description)), openPart_(std::move(openPart)) {}

    std::size_t write(const void* buffer, std::size_t count) override {
        if (failed()) return 0;
        const auto* bytes = static_cast<const unsigned char*>(buffer);
        std::size_t done = 0;
        try {
            while (done < count) {
                // Part numbers start at 1: with parts of 100 bytes, position 99 is in part 1 and
                // position 100 opens part 2.
                goToPart(int(position_ / partSize_) + 1);
                const auto n = std::size_t(std::min<std::int64_t>(std::int64_t(count - done), partEnd() - position_));
                // The writer's own seek only moves position_, so the part is put in place here
                // before each write; that is what leaves the hole.
                if (!part_->seek(position_ - partStart()) || part_->write(bytes + done, n) != n) {
                    noteFailure(ImageError(ErrorKind::Host, "Cannot write to file " + part_->path(), part_->lastError()));
                    return 0;
                }
                done += n;
                position_ += std::int64_t(n);
            }
        } catch (const ImageError& e) {
            // Opening or closing a part can throw, and write must not, so the failure is kept for
            // throwFailure and later writes take nothing.
            noteFailure(e);
            return 0;
        }
        return done;
    }

    // Bytes passed by a seek become holes in the part files.
    bool seek(std::int64_t position) override {
        // Going back could mean a part already closed.
        if (position < position_) return false;
        position_ = position;
        return true;
    }

    void finish() override {
        throwFailure();
        // The last byte, not the position after it, picks the part: 200 bytes in parts of 100 end
        // in part 2 and open no empty third. A hole at the end still opens the parts it reaches.
        if (position_ > 0) goToPart(int((position_ - 1) / partSize_) + 1);
        if (part_) closePart(position_ - partStart());
    }

    int parts() const override { return current_; }
    std::int64_t position() const override { return position_; }
    std::int64_t size() const override { return position_; }
    const std::string& path() const override { return description_; }

private:
    // Needs a part opened first; current_ of 0 would give a negative start.
    std::int64_t partStart() const { return std::int64_t(current_ - 1) * partSize_; }
    std::int64_t partEnd() const { return partStart() + partSize_; } // unsplit: one part, the largest size

    // Parts are opened in order; one that a hole passes over entirely still
    // gets its full length.
    void goToPart(int part) {
        while (current_ < part) {
            if (part_) closePart(partSize_);
            part_ = openPart_(++current_);
        }
    }

    // A part that ends in a hole still gets its whole length.
    void closePart(std::int64_t length) {
        endAt(*part_, length);
        // The move leaves part_ null, so a part is not closed twice.
        keepPart(current_, std::move(part_));
    }

    std::int64_t partSize_;
    std::string description_;
    PartOpener openPart_;
    std::unique_ptr<Stream> part_;
    int current_ = 0;
    std::int64_t position_ = 0;
};

} // namespace

// Publishes the parts in order and, if one fails, restores those already published in reverse. A
// failure of begin comes before the try, when no part has moved yet, and goes straight to the
// caller.
void ImageWriter::commit(CommitRecord* record) {
    if (record) {
        std::vector<const Stream*> parts;
        for (const auto& part : finished_) parts.push_back(part.second.get());
        record->begin(parts);
    }
    // Stays at the index of the part that failed, so that one is not restored; when
    // record->published() throws, it equals the full count and every part is due to go back.
    std::size_t published = 0;
    try {
        for (; published < finished_.size(); ++published) finished_[published].second->publish();
        if (record) record->published();
    } catch (...) {
        // Whatever stopped the commit, the parts go back; anything but an ImageError goes on as it was.
        const std::exception_ptr stopped = std::current_exception();
        std::string text;
        bool imageError = false;
        ErrorKind kind = ErrorKind::Host;
        try {
            std::rethrow_exception(stopped);
        } catch (const ImageError& e) {
            text = errorText(e);
            kind = e.kind();
            imageError = true;
        } catch (...) {
        }
        if (record) {
            try {
                record->rollingBack();
            } catch (const ImageError& noted) {
                // Without the way back on record, putting parts back could mix the sets: the record finishes it.
                throw ImageError(kind, text + "; " + errorText(noted));
            }
        }
        std::string restored, lost;
        for (std::size_t k = published; k-- > 0;) {
            Stream& part = *finished_[k].second;
            const std::string& path = part.path();
            try {
                part.restore();
                restored += (restored.empty() ? "" : ", ") + path;
            } catch (const ImageError& undo) {
                lost += "; " + path + " could not be put back: " + errorText(undo);
            }
        }
        if (!restored.empty()) text += "; " + restored + " put back as before";
        // A part that could not be put back leaves the set mixed, so the record is not told that
        // it is whole.
        if (record && lost.empty()) record->done();
        if (!imageError) std::rethrow_exception(stopped);
        throw ImageError(kind, text + (lost.empty() ? (published > 0 ? ", so the old files are whole" : "") : lost));
    }
    // Old files go only once every part is in place; a throw from here on starts no rollback.
    for (auto& part : finished_) part.second->dropOld();
    if (record) record->done();
}

std::unique_ptr<ImageWriter> makePlainWriter(std::int64_t partSize, const std::string& description,
                                             PartOpener openPart) {
    return std::make_unique<PlainWriter>(partSize, description, std::move(openPart));
}

std::unique_ptr<ImageWriter> makeImageWriter(const OutputFormat& format, std::int64_t imageSize,
                                             const std::string& description, PartOpener openPart) {
    if (format.level < kMinLevel || format.level > kMaxLevel)
        throw ImageError(ErrorKind::Refused, "Compression level " + std::to_string(format.level) + " is outside 1 to 12");
    if (imageSize % format::kSectorSize != 0)
        throw ImageError(ErrorKind::Refused, "Cannot write " + description + ": an image of " + std::to_string(imageSize) +
                         " bytes is not made of whole sectors");
    const ContainerRecord& record = recordOf(format.kind);
    OutputFormat chosen = format;
    // A split point given by the caller wins; 0 or less takes the default of the kind.
    if (chosen.splitAt <= 0) chosen.splitAt = record.splitAt;
    return record.write(chosen, imageSize, description, std::move(openPart));
}

} // namespace diskorra
