// The directory an extraction writes into, and each directory below it.
// Nothing inside the target is followed: subdirectories are entered relative
// to their parent without following links, files are written under temporary
// names and renamed into place, so an existing link is replaced, never written
// through, and a failed file leaves the old one as it was.
#pragma once

#include "host/fs.hpp"
#include "image/stream.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace diskorra {

class TargetDirectory {
public:
    // The existing directory at path as the user named it (links on the way to it are followed).
    // Throws ImageError "Cannot open directory <path>". foldsCase says whether
    // its file system takes names equal but for case as one; unset, it is
    // probed once, here (a temporary name looked up in the other case).
    explicit TargetDirectory(const std::string& path, std::optional<bool> foldsCase = std::nullopt);
    ~TargetDirectory();
    TargetDirectory(TargetDirectory&&) noexcept;
    TargetDirectory& operator=(TargetDirectory&&) noexcept;

    // Where it is, for messages: the path given, then "/" and each name entered.
    const std::string& path() const;

    // The subdirectory name, created when missing. Throws ImageError "Cannot
    // create directory <path>" when it cannot be made or entered, or when a
    // symbolic link or a file is in its place; and an error naming both names
    // when it is the directory or file that another name of this directory
    // already gave (duplicate names, or names equal but for case where the
    // file system ignores case, found by identity or, where the file system
    // folds case, by name too: some give each spelling an inode of its own).
    TargetDirectory enter(const std::string& name);

    // The image's attribute byte for this directory, applied once its contents
    // are in place, since a read-only directory could keep them out. On POSIX
    // a directory's bits are left as they are: a read-only directory does not
    // stop changes inside it on Windows, so nothing there says to lock it.
    // A failure is ignored, as for every attribute.
    void applyAttributes(std::uint8_t attributes);

    // Files that nothing written here or below may replace (the image being
    // read, each of its parts): createFile, and its commit, throw naming the
    // name that is one of them. Directories entered afterwards inherit them.
    void keepOff(std::vector<fs::FileId> files);

    // A new file that replaces name when committed, with the attribute byte
    // applied through the open file first; dropped uncommitted, it is removed
    // and whatever had the name is left as it was. Commit throws, keeping the
    // old file, when name is a file or directory that another name of this
    // directory already gave. The stream must be gone before this directory is.
    std::unique_ptr<Stream> createFile(const std::string& name, std::uint8_t attributes);

private:
    struct State;
    explicit TargetDirectory(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace diskorra
