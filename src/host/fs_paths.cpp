// Path helpers of the platform layer, the same on every host: std::filesystem
// knows each host's separators and roots (drive letters, UNC shares).
#include "host/fs.hpp"
#include "host/utf8_path.hpp"
#include "image/cp1252.hpp"
#include "image/image_error.hpp"

#include <map>
#include <utility>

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

bool entryExists(const std::string& path) {
    std::error_code error;
    return stdfs::symlink_status(toPath(path), error).type() != stdfs::file_type::not_found && !error;
}

std::string nonFileKind(const std::string& path) {
    std::error_code error;
    switch (stdfs::status(toPath(path), error).type()) {
    case stdfs::file_type::directory: return "a directory";
    case stdfs::file_type::character: return "a character device";
    case stdfs::file_type::block: return "a block device";
    case stdfs::file_type::fifo: return "a FIFO";
    case stdfs::file_type::socket: return "a socket";
    default: return "";
    }
}

std::string foldedName(const std::string& name) {
    std::string folded;
    folded.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c >= 'a' && c <= 'z') {
            folded += char(c - 'a' + 'A');
        } else if (c == 0xC3 && i + 1 < name.size()) {
            // U+00E0 to U+00FE (but U+00F7) are the lower-case forms of U+00C0 to U+00DE.
            const auto next = static_cast<unsigned char>(name[++i]);
            folded += char(c);
            folded += char(next >= 0xA0 && next <= 0xBE && next != 0xB7 ? next - 0x20 : next);
        } else {
            folded += char(c);
        }
    }
    return folded;
}

void FoldedNames::refuse(const std::string& name, const std::string& dir) {
    if (!foldsCase) return;
    const auto [at, added] = written_.emplace(foldedName(name), name);
    if (!added && at->second != name)
        throw ImageError(ErrorKind::Refused, "Cannot extract both \"" + at->second + "\" and \"" + name + "\" into " + dir +
                         ": they are the same file here");
}

// Host names are UTF-8 everywhere, so one codec serves every host.
std::string hostNameFromImage(std::string_view imageName) { return cp1252ToUtf8(imageName); }

std::optional<std::string> imageNameFromHost(std::string_view hostName) { return utf8ToCp1252(hostName); }

std::string stripExtension(const std::string& name) {
    std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool isRoot(const std::string& path) { return toPath(path).relative_path().empty(); }

std::string normalAbsolutePath(const std::string& path) {
    std::error_code error;
    const stdfs::path absolute = stdfs::absolute(toPath(path), error);
    return error ? path : fromPath(absolute.lexically_normal());
}

namespace {

// Whether the directory folds case, probed once per directory in a run.
bool foldsCase(const std::string& dir, const FileId& id) {
    static std::map<std::pair<std::uint64_t, std::uint64_t>, bool> probed;
    const auto key = std::make_pair(id.device, id.inode);
    if (auto found = probed.find(key); found != probed.end()) return found->second;
    return probed[key] = directoryFoldsCase(dir);
}

} // namespace

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code errorA, errorB;
    const auto pathA = stdfs::weakly_canonical(toPath(a), errorA);
    const auto pathB = stdfs::weakly_canonical(toPath(b), errorB);
    if (!errorA && !errorB && pathA == pathB) return true;
    const auto idA = fileId(a), idB = fileId(b);
    if (idA && idB && *idA == *idB) return true;
    // Names equal but for case in one directory are one file where its file
    // system ignores case (probed there; some such file systems give each
    // spelling an inode number of its own).
    if (foldedName(baseName(a)) != foldedName(baseName(b))) return false;
    const std::string dir = parentPath(a);
    const auto dirA = fileId(dir), dirB = fileId(parentPath(b));
    return dirA && dirB && *dirA == *dirB && foldsCase(dir, *dirA);
}

} // namespace diskorra::fs
