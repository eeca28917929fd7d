// Windows-1252 image names and their case-insensitive order.
#include "builder/image_names.hpp"

#include "host/fs.hpp"
#include "image/image_error.hpp"

#include <algorithm>

namespace diskorra {
namespace {

unsigned char upperCp1252(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
    switch (c) {
    case 0x9A: return 0x8A; // š
    case 0x9C: return 0x8C; // œ
    case 0x9E: return 0x8E; // ž
    case 0xFF: return 0x9F; // ÿ
    case 0xF7: return c;    // ÷ has no capital
    default: break;
    }
    if (c >= 0xE0 && c <= 0xFE) return static_cast<unsigned char>(c - 0x20);
    return c;
}

} // namespace

std::string imageNameFor(const std::string& hostName, const std::string& path) {
    auto name = fs::imageNameFromHost(hostName);
    if (!name) throw ImageError("Cannot add " + path + ": its name has no Windows-1252 form");
    if (name->size() > kMaxImageNameBytes)
        throw ImageError("Cannot add " + path + ": its name is longer than 255 bytes");
    // Image paths are separated by '\' and ':' names a drive, so such a name could never be looked up.
    if (name->find_first_of("\\:") != std::string::npos)
        throw ImageError("Cannot add " + path + ": its name holds '\\' or ':', which image paths reserve");
    return *name;
}

std::string nameOrderKey(std::string_view imageName) {
    std::string key(imageName);
    for (char& c : key) c = static_cast<char>(upperCp1252(static_cast<unsigned char>(c)));
    return key;
}

bool imageNameLess(std::string_view a, std::string_view b) {
    std::string ka = nameOrderKey(a), kb = nameOrderKey(b);
    return std::lexicographical_compare(ka.begin(), ka.end(), kb.begin(), kb.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

} // namespace diskorra
