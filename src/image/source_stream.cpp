// A read-only Stream over a sector source. The codec reads fields a few bytes
// at a time, so small reads are served from a window of whole sectors read
// ahead; reads as large as the window go straight to the source.
#include "image/sector_source.hpp"

#include "image/format.hpp"

#include <cstring>
#include <vector>

namespace diskorra {
namespace {

constexpr std::size_t kWindow = 16 * format::kSectorSize;

class SourceStream final : public Stream {
public:
    explicit SourceStream(SectorSource& source) : source_(source) {}

    std::size_t read(void* buffer, std::size_t count) override {
        auto* out = static_cast<unsigned char*>(buffer);
        std::size_t done = 0;
        while (done < count) {
            if (pos_ >= windowStart_ && pos_ < windowStart_ + std::int64_t(windowLength_)) {
                std::size_t at = std::size_t(pos_ - windowStart_);
                std::size_t n = std::min(count - done, windowLength_ - at);
                std::memcpy(out + done, window_.data() + at, n);
                done += n;
                pos_ += std::int64_t(n);
                continue;
            }
            if (count - done >= kWindow) {
                std::size_t got = source_.readAt(pos_, out + done, count - done);
                done += got;
                pos_ += std::int64_t(got);
                break; // the source moves fewer bytes only at the image's end
            }
            window_.resize(kWindow);
            windowStart_ = pos_ - pos_ % format::kSectorSize;
            windowLength_ = 0; // nothing stale survives a read that throws
            windowLength_ = source_.readAt(windowStart_, window_.data(), kWindow);
            if (pos_ >= windowStart_ + std::int64_t(windowLength_)) break;
        }
        return done;
    }

    std::size_t write(const void*, std::size_t) override { return 0; }

    bool seek(std::int64_t position) override {
        if (position < 0) return false;
        pos_ = position;
        return true;
    }

    std::int64_t position() const override { return pos_; }
    std::int64_t size() const override { return source_.size(); }
    std::uint8_t attributes() const override { return format::kAttrReadOnly | format::kAttrArchive; }
    const std::string& path() const override { return source_.path(); }
    std::string lastError() const override { return "the image is open for reading only"; }

private:
    SectorSource& source_;
    std::int64_t pos_ = 0;
    std::vector<unsigned char> window_;
    std::int64_t windowStart_ = 0;
    std::size_t windowLength_ = 0;
};

} // namespace

std::unique_ptr<Stream> sourceStream(SectorSource& source) { return std::make_unique<SourceStream>(source); }

} // namespace diskorra
