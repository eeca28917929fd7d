// Benchmark data: files of random-looking bytes, so that no chunk is all
// zeros and nothing is stored as a hole.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench {

inline void fillRandomFile(const std::string& path, std::uint64_t size, std::uint64_t seed) {
    std::vector<std::uint64_t> block(1 << 17);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1; // xorshift64, never 0
    for (std::uint64_t done = 0; done < size;) {
        for (auto& w : block) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            w = x;
        }
        const std::size_t n = std::size_t(std::min<std::uint64_t>(size - done, block.size() * sizeof block[0]));
        if (::write(fd, block.data(), n) != ssize_t(n)) {
            ::close(fd);
            throw std::runtime_error("cannot write " + path);
        }
        done += n;
    }
    ::close(fd);
}

} // namespace bench
