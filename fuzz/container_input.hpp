// How a fuzz input becomes the files of a container: one byte saying into how
// many parts (byte mod 3, plus 1) the rest is cut, a u16 length for each part
// but the last, then the parts' bytes. One part is "image.iso"; several are
// "image.1.iso", "image.2.iso", ..., opened as "image.iso" like a split set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace diskorra::fuzz {

struct ContainerFile {
    std::string path;
    std::vector<std::uint8_t> bytes;
};

inline std::vector<ContainerFile> containerFiles(const std::uint8_t* data, std::size_t size) {
    std::vector<ContainerFile> files;
    if (size == 0) return files;
    const std::size_t parts = data[0] % 3 + 1;
    std::size_t at = 1;
    for (std::size_t i = 0; i < parts; ++i) {
        std::size_t length = size - at;
        if (i + 1 < parts) {
            length = at + 2 <= size ? std::size_t(data[at] | data[at + 1] << 8) : 0;
            at = std::min(at + 2, size);
            length = std::min(length, size - at);
        }
        std::string path = parts == 1 ? "image.iso" : "image." + std::to_string(i + 1) + ".iso";
        files.push_back({path, std::vector<std::uint8_t>(data + at, data + at + length)});
        at += length;
    }
    return files;
}

// The inverse, for writing seeds.
inline std::string containerInput(const std::vector<std::string>& parts) {
    std::string input(1, char(parts.size() - 1));
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        input += char(parts[i].size() & 0xFF);
        input += char(parts[i].size() >> 8);
    }
    for (const std::string& p : parts) input += p;
    return input;
}

} // namespace diskorra::fuzz
