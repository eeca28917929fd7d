// POSIX implementation of the file-system platform layer.
#include "host/fs.hpp"

#include "image/format.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace diskorra::fs {

// Answers the layer's questions with stat, statvfs, readdir and getcwd calls on the path's bytes,
// and keeps no state between calls. Queries go through stat, so a link counts as what it points
// to. A failed call becomes false, nullopt or, for the current directory, "."; only listDirectory
// hands on the system's reason. Its entries and fileId build the device and inode pair alike, so
// the two can be compared.
char separator() { return '/'; }

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool directoryExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool createDirectory(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

std::optional<std::uint8_t> getAttributes(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    std::uint8_t attr = S_ISDIR(st.st_mode) ? format::kAttrDirectory : format::kAttrArchive;
    // Only the owner's write bit counts, whoever runs the program: mode 0464 still comes out
    // read-only.
    if (!(st.st_mode & S_IWUSR)) attr |= format::kAttrReadOnly;
    return attr;
}

std::optional<std::vector<DirEntry>> listDirectory(const std::string& path, std::string* why) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
    if (!dir) {
        if (why) *why = std::strerror(errno);
        return std::nullopt;
    }
    std::vector<DirEntry> entries;
    // readdir returns null both at the end and on failure; only errno tells them apart, so it must
    // be zero before each call.
    errno = 0;
    while (dirent* d = ::readdir(dir.get())) {
        std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        DirEntry e{name, EntryKind::Other, 0, {}};
        struct stat st {};
        // Flags of 0 follow links. When this fails, as for a dangling link, the entry is still
        // listed, as Other with size 0.
        if (::fstatat(::dirfd(dir.get()), d->d_name, &st, 0) == 0) {
            e.kind = S_ISREG(st.st_mode) ? EntryKind::File : S_ISDIR(st.st_mode) ? EntryKind::Directory : EntryKind::Other;
            e.size = std::uint64_t(st.st_size);
            e.id = {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
        }
        entries.push_back(std::move(e));
        // A failed fstatat leaves errno set, which would make a normal end of the listing look
        // like a read error.
        errno = 0;
    }
    if (errno != 0) {
        if (why) *why = std::strerror(errno);
        return std::nullopt;
    }
    return entries;
}

std::optional<FileId> fileId(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileId{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

bool hostReservesName(const std::string&) { return false; }

std::optional<std::int64_t> freeSpace(const std::string& path) {
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0) return std::nullopt;
    // f_bavail counts in units of f_frsize: 1000 blocks of 4096 give 4,096,000 bytes.
    return std::int64_t(st.f_bavail) * std::int64_t(st.f_frsize);
}

bool onReadOnlyFileSystem(const std::string& path) {
    struct statvfs st {};
    return ::statvfs(path.c_str(), &st) == 0 && (st.f_flag & ST_RDONLY) != 0;
}

std::string currentDirectory() {
    std::string buffer(PATH_MAX, '\0');
    if (!::getcwd(buffer.data(), buffer.size())) return ".";
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

bool setCurrentDirectory(const std::string& path) { return ::chdir(path.c_str()) == 0; }

std::string absolutePath(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    std::string cwd = currentDirectory();
    // A current directory of "/" already ends in the separator, so "a" becomes "/a" and not "//a".
    return path.empty() ? cwd : (cwd == "/" ? cwd + path : cwd + "/" + path);
}

} // namespace diskorra::fs
