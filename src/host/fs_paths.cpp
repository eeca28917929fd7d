// Path helpers of the platform layer, the same on every host: std::filesystem
// knows each host's separators and roots (drive letters, UNC shares).
#include "host/fs.hpp"
#include "host/utf8_path.hpp"

namespace diskorra::fs {
namespace {

namespace stdfs = std::filesystem;

// p without trailing separators, unless nothing but a root is left.
stdfs::path withoutTrailingSeparators(stdfs::path p) {
    while (!p.empty() && !p.has_filename() && p.has_relative_path()) p = p.parent_path();
    return p;
}

} // namespace

bool isSeparator(char c) { return c == '/' || c == separator(); }

std::string joinPath(const std::string& dir, const std::string& name) { return dir + separator() + name; }

stdfs::path toPath(const std::string& utf8) {
    return stdfs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string fromPath(const stdfs::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(reinterpret_cast<const char*>(utf8.data()), utf8.size());
}

std::string baseName(const std::string& path) {
    const stdfs::path p = withoutTrailingSeparators(toPath(path));
    return p.has_filename() ? fromPath(p.filename()) : fromPath(p);
}

std::string parentPath(const std::string& path) {
    const stdfs::path p = withoutTrailingSeparators(toPath(path));
    if (!p.has_filename()) return p.empty() ? "." : fromPath(p);
    const stdfs::path parent = withoutTrailingSeparators(p.parent_path());
    return parent.empty() ? "." : fromPath(parent);
}

std::string stripExtension(const std::string& name) {
    std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace diskorra::fs
