// A Stream over bytes in memory, with an optional capacity past which writes
// come up short, so the codec can be driven without files.
#pragma once

#include "image/stream.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace diskorra::fuzz {

// Keeps a byte vector and one position that reads, writes and seeks share, so a write lands where
// the last read ended. Reads stop at the end of the bytes; writes overwrite in place or grow the
// vector, up to the capacity. A short count tells the caller that one of these limits was reached.
class MemoryStream final : public Stream {
public:
    explicit MemoryStream(std::vector<std::uint8_t> bytes, std::size_t capacity = SIZE_MAX, std::string path = "memory")
        : bytes_(std::move(bytes)), capacity_(capacity), path_(std::move(path)) {}

    std::size_t read(void* buffer, std::size_t count) override {
        // A seek may leave the position past the end; testing for that first keeps the unsigned
        // subtraction from wrapping to a huge count.
        std::size_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
        std::size_t n = std::min(count, available);
        if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        return n;
    }

    std::size_t write(const void* buffer, std::size_t count) override {
        // With capacity 10, position 8 and count 5, room is 2: two bytes are stored, 2 is
        // returned, and the next write returns 0.
        std::size_t room = position_ < capacity_ ? capacity_ - position_ : 0;
        std::size_t n = std::min(count, room);
        if (n == 0) return 0;
        // After a seek past the end, the resize fills the gap with zero bytes.
        if (bytes_.size() < position_ + n) bytes_.resize(position_ + n);
        std::memcpy(bytes_.data() + position_, buffer, n);
        position_ += n;
        return n;
    }

    bool seek(std::int64_t position) override {
        if (position < 0) return false;
        position_ = std::size_t(position);
        return true;
    }
    std::int64_t position() const override { return std::int64_t(position_); }
    std::int64_t size() const override { return std::int64_t(bytes_.size()); }
    std::uint8_t attributes() const override { return 0x20; }
    const std::string& path() const override { return path_; }
    std::string lastError() const override { return "out of room"; }

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t capacity_;
    std::string path_;
    std::size_t position_ = 0;
};

} // namespace diskorra::fuzz
