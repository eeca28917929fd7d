// A full-disc image for the benchmarks: the image placed in the game
// partition, the video partition before it a hole.
#pragma once

#include <cstdint>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench {

constexpr std::int64_t kFullDiscPartition = 0x18300000;

inline void makeFullDisc(const std::string& image, const std::string& fullDisc) {
    const int in = ::open(image.c_str(), O_RDONLY);
    const int out = ::open(fullDisc.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) throw std::runtime_error("cannot make " + fullDisc);
    std::vector<char> buffer(std::size_t(4) << 20);
    for (off_t at = kFullDiscPartition;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n <= 0) break;
        if (::pwrite(out, buffer.data(), std::size_t(n), at) != n) throw std::runtime_error("cannot write " + fullDisc);
        at += n;
    }
    ::close(in);
    ::close(out);
}

} // namespace bench
