// The file-system platform layer: everything the core and the windows ask of
// the host's file system, apart from streams. Paths are UTF-8 host paths.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace diskorra::fs {

// The host's path separator ('/' on POSIX, '\\' on Windows).
char separator();
// Whether c separates path components here (on Windows both '\\' and '/').
bool isSeparator(char c);

// dir, one separator, name. A dir that already ends with a separator still gets
// one more, as paths are joined the same way everywhere; callers pass clean dirs.
std::string joinPath(const std::string& dir, const std::string& name);

bool fileExists(const std::string& path);      // a regular file, symbolic links followed
bool directoryExists(const std::string& path); // a directory, symbolic links followed
// Anything at all under that name, a dangling symbolic link included.
bool entryExists(const std::string& path);
// What is at path when it exists and is not a regular file ("a directory",
// "a character device", "a block device", "a FIFO", "a socket"), symbolic
// links followed; "" for a regular file, a dangling link or nothing. Only
// regular files are ever replaced by an output.
std::string nonFileKind(const std::string& path);

// Creates one directory; false when it cannot (it exists, no parent, refused).
bool createDirectory(const std::string& path);

// Attribute byte (Windows bit values) of a file or directory; nullopt when the query fails.
std::optional<std::uint8_t> getAttributes(const std::string& path);

enum class EntryKind { File, Directory, Other };

// Identity of a file or directory, to recognise a directory met twice through links.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
};

struct DirEntry {
    std::string name;      // host name (UTF-8 on POSIX)
    EntryKind kind;        // symbolic links followed; a dangling link is Other
    std::uint64_t size;    // bytes, for files
    FileId id;
};

// Entries of a directory in the order the host lists them, without "." and "..";
// nullopt when the directory cannot be listed, with the system's reason in why when given.
std::optional<std::vector<DirEntry>> listDirectory(const std::string& path, std::string* why = nullptr);
std::optional<FileId> fileId(const std::string& path);

// Image names are Windows-1252 bytes; these convert them to and from host names.
std::string hostNameFromImage(std::string_view imageName);
std::optional<std::string> imageNameFromHost(std::string_view hostName);

// Names the host keeps for itself, which a file created under them would not
// get: on Windows the device names (CON, NUL, COM1, ..., with or without an
// extension) and names ending in a dot or a space. None on POSIX.
bool hostReservesName(const std::string& name);

// Bytes an unprivileged user may still write on the file system holding path; nullopt when unknown.
std::optional<std::int64_t> freeSpace(const std::string& path);
// Refuses, before anything is written, bytes more than the free space in dir:
// throws ImageError "Not enough free space in DIR: <needs> N bytes and only M
// bytes are free", needs saying what takes them ("the image's files take").
// Passes when the free space is unknown.
void requireFreeSpace(const std::string& dir, std::int64_t bytes, const std::string& needs);
// Whether the file system holding path takes no writes at all (mounted
// read-only; on Windows a read-only volume); false when unknown. Such a file
// system reports no free space, which would otherwise be the reason given.
bool onReadOnlyFileSystem(const std::string& path);

std::string currentDirectory();
bool setCurrentDirectory(const std::string& path);
std::string absolutePath(const std::string& path);
// path made absolute, with "." and ".." resolved by name alone (links are not followed).
std::string normalAbsolutePath(const std::string& path);

// Whether a and b name one file: the same path once made absolute, with links
// followed where they exist, and normalised; (for files that exist) the same
// file through links; or names equal but for case in one directory whose file
// system ignores case (probed once per directory in a run).
bool sameFile(const std::string& a, const std::string& b);

// Roots the user can pick from: on POSIX the mount points, "/" first; on Windows the drive letters.
std::vector<std::string> mountPoints();

// name with its letters (ASCII and Latin-1) in one case, to compare names
// the way a file system that ignores case does.
std::string foldedName(const std::string& name);

// Whether the file system holding the directory dir takes names equal but
// for case as one: probed on POSIX (a temporary name created there and looked
// up in the other case; false when nothing can be created there), always so
// on Windows.
bool directoryFoldsCase(const std::string& dir);

// The names written into one directory of a file system that ignores case:
// refuse() throws ImageError when name is a second spelling of one written
// before (dir names the directory in the message). Does nothing where the
// file system keeps case apart.
class FoldedNames {
public:
    bool foldsCase = false;
    void refuse(const std::string& name, const std::string& dir);

private:
    std::map<std::string, std::string> written_; // folded name -> name written
};

// Last component of a path, ignoring trailing separators; a root ("/", "C:\\") is its own.
std::string baseName(const std::string& path);
// Everything before the last component ("." when there is none).
std::string parentPath(const std::string& path);
// name without its last ".ext" (a leading dot does not start an extension).
std::string stripExtension(const std::string& name);
// Whether path is nothing but a root ("/", "//"; on Windows "C:\\" or "C:"), or empty: no name of its own.
bool isRoot(const std::string& path);

// Creates the directory path and whichever of its parents are missing; returns
// the directories it created, deepest first (none when path is a directory
// already). nullopt when it cannot, with the system's reason in why when given.
std::optional<std::vector<std::string>> createDirectories(const std::string& path, std::string* why = nullptr);
// Removes path when it is a directory with nothing in it; false otherwise.
bool removeEmptyDirectory(const std::string& path);
// Whether path is a directory with nothing in it, symbolic links followed.
bool isEmptyDirectory(const std::string& path);

} // namespace diskorra::fs
