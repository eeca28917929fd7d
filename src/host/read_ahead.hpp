// The read-ahead of a host file stream, the same on every host: it absorbs the
// codec's tiny reads, while a read of a buffer's size or more goes straight to
// the file. The stream supplies its host's positioned read.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace diskorra {

class ReadAhead {
public:
    static constexpr std::size_t kBufferSize = 64 * 1024;

    // Reads up to count bytes at pos into out and moves pos past them.
    // readAt(buffer, n, at) is one positioned read of the host: the bytes it
    // read, 0 at the end of the file or on a failure (which the stream notes).
    template <class ReadAt>
    std::size_t read(unsigned char* out, std::size_t count, std::int64_t& pos, ReadAt&& readAt) {
        std::size_t done = 0;
        if (readPos_ < readEnd_) {
            const std::size_t n = std::min(count, readEnd_ - readPos_);
            std::memcpy(out, buffer_.data() + readPos_, n);
            readPos_ += n;
            done += n;
            pos += std::int64_t(n);
        }
        while (done < count) {
            const std::size_t want = count - done;
            if (want >= kBufferSize) {
                // The buffer is spent and pos moves past it: its window must not outlive this read.
                drop();
                const std::size_t got = readAt(out + done, want, pos);
                if (got == 0) break;
                done += got;
                pos += std::int64_t(got);
                continue;
            }
            buffer_.resize(kBufferSize);
            const std::size_t got = readAt(buffer_.data(), kBufferSize, pos);
            if (got == 0) break;
            readEnd_ = got;
            const std::size_t n = std::min(want, got);
            std::memcpy(out + done, buffer_.data(), n);
            readPos_ = n;
            done += n;
            pos += std::int64_t(n);
        }
        return done;
    }

    // Moves pos to position, keeping what was read ahead when position lies inside it.
    void seek(std::int64_t position, std::int64_t& pos) {
        const std::int64_t start = pos - std::int64_t(readPos_);
        if (readEnd_ > 0 && position >= start && position <= start + std::int64_t(readEnd_))
            readPos_ = std::size_t(position - start);
        else
            drop();
        pos = position;
    }

    // Forgets what was read ahead, before a write that may change those bytes.
    void drop() {
        readPos_ = 0;
        readEnd_ = 0;
    }

private:
    std::vector<unsigned char> buffer_;
    std::size_t readPos_ = 0, readEnd_ = 0;
};

} // namespace diskorra
