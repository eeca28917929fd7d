// A plain image, in one file or split into parts that are read back to back.
// Full-disc images are plain too: the walk finds their game partition.
#include "image/container_sources.hpp"

#include <algorithm>

namespace diskorra {
namespace {

class PlainSource final : public SectorSource {
public:
    explicit PlainSource(PartSet parts) : parts_(std::move(parts)) {
        // Every part but the last has the first one's size; a shorter one means bytes went missing.
        for (std::size_t i = 1; i + 1 < parts_.count(); ++i)
            if (parts_.part(i).size != parts_.part(0).size)
                parts_.corrupt("part " + parts_.part(i).path + " has " + std::to_string(parts_.part(i).size) +
                               " bytes where part " + parts_.part(0).path + " has " +
                               std::to_string(parts_.part(0).size));
        std::int64_t at = 0;
        for (std::size_t i = 0; i < parts_.count(); ++i) {
            starts_.push_back(at);
            at += parts_.part(i).size;
        }
        size_ = at;
    }

    std::int64_t size() const override { return size_; }

    std::size_t readAt(std::int64_t position, void* buffer, std::size_t n) override {
        auto* out = static_cast<unsigned char*>(buffer);
        std::size_t done = 0;
        while (done < n && position < size_ && position >= 0) {
            const std::size_t i = partAt(position);
            std::size_t got = parts_.read(i, position - starts_[i], out + done, n - done);
            if (got == 0) break;
            done += got;
            position += std::int64_t(got);
        }
        return done;
    }

    const std::string& path() const override { return parts_.path(); }

    ContainerInfo container() const override {
        return {ContainerKind::Plain, int(parts_.count()), parts_.storedSize()};
    }

    Stream* plainStream() override { return parts_.count() == 1 ? parts_.part(0).stream.get() : nullptr; }

    StoredRun storedRun(std::int64_t position, std::int64_t n) override {
        if (position < 0 || position >= size_ || n <= 0) return {};
        const std::size_t i = partAt(position);
        const std::int64_t offset = position - starts_[i];
        return {parts_.part(i).stream.get(), offset, std::min(n, parts_.part(i).size - offset)};
    }

private:
    // The last part starting at or before position holds it.
    std::size_t partAt(std::int64_t position) const {
        return std::size_t(std::upper_bound(starts_.begin(), starts_.end(), position) - starts_.begin()) - 1;
    }

    PartSet parts_;
    std::vector<std::int64_t> starts_; // byte of the image where each part begins
    std::int64_t size_ = 0;
};

} // namespace

std::unique_ptr<SectorSource> makePlainSource(PartSet parts) { return std::make_unique<PlainSource>(std::move(parts)); }

} // namespace diskorra
