// Creating and removing directories, the same on every host: std::filesystem
// over the layer's UTF-8 paths, which toPath keeps whole on Windows too.
#include "host/fs.hpp"
#include "host/utf8_path.hpp"

namespace diskorra::fs {
namespace stdfs = std::filesystem;

std::optional<std::vector<std::string>> createDirectories(const std::string& path, std::string* why) {
    stdfs::path target = toPath(path);
    // "a/b/" names "a/b": its parent is "a", not "a/b" again.
    while (!target.has_filename() && target.has_relative_path()) target = target.parent_path();
    std::error_code error;
    std::vector<std::string> missing;
    for (stdfs::path p = target; !p.empty() && !stdfs::exists(p, error); p = p.parent_path()) {
        missing.push_back(fromPath(p));
        if (p == p.parent_path()) break;
    }
    std::error_code created, found;
    if (!stdfs::create_directories(target, created) && !stdfs::is_directory(target, found)) {
        if (why) *why = created ? created.message() : "";
        return std::nullopt;
    }
    return missing;
}

bool removeEmptyDirectory(const std::string& path) {
    std::error_code error;
    const stdfs::path p = toPath(path);
    // remove() would take a file as well: only a directory is ever meant here.
    return stdfs::symlink_status(p, error).type() == stdfs::file_type::directory && stdfs::remove(p, error);
}

bool isEmptyDirectory(const std::string& path) {
    std::error_code error;
    const stdfs::path p = toPath(path);
    return stdfs::is_directory(p, error) && stdfs::is_empty(p, error) && !error;
}

} // namespace diskorra::fs
