#include "extract/image_finder.hpp"

#include "host/file_stream.hpp"
#include "host/fs.hpp"
#include "image/container_kinds.hpp"
#include "image/image_error.hpp"
#include "image/open_image.hpp"
#include "image/part_names.hpp"

#include <algorithm>
#include <set>

namespace diskorra {
namespace {

// Whether name says it is an image (.iso, .cci, .cso in any case), split parts included.
bool namedAsImage(const std::string& name) { return kindOfExtension(name).has_value(); }

// Whether the file at path can be opened to be read: one that cannot (no
// rights, not a regular file, held by a writer) is reported by the verb that
// reads it, never passed over as if it were no image.
bool opens(const std::string& path) {
    try {
        fileStreamOpener()(path, OpenMode::Read);
        return true;
    } catch (const ImageError&) {
        return false;
    }
}

// visited: the folders entered, so that a link back up is not followed again.
void find(const std::string& dir, bool recursive, std::vector<std::string>& found,
          std::vector<fs::FileId>& visited) {
    if (std::optional<fs::FileId> id = fs::fileId(dir)) {
        if (std::find(visited.begin(), visited.end(), *id) != visited.end()) return;
        visited.push_back(*id);
    }
    std::optional<std::vector<fs::DirEntry>> entries = fs::listDirectory(dir);
    if (!entries) throw ImageError(ErrorKind::Host, "Cannot list directory " + dir);
    std::set<std::string> files; // regular files, and other entries named as images
    std::vector<std::string> folders;
    for (const fs::DirEntry& e : *entries) {
        if (e.name.starts_with(".")) continue;
        if (e.kind == fs::EntryKind::File || (e.kind == fs::EntryKind::Other && namedAsImage(e.name)))
            files.insert(e.name);
        else if (e.kind == fs::EntryKind::Directory && recursive) folders.push_back(e.name);
    }
    for (const std::string& name : files) {
        // Later parts of a set come with its first.
        std::optional<PartName> part = parsePartName(name);
        if (part && part->number > 1) {
            const std::vector<std::string> firsts = part->pathsInAnyCase(1);
            if (std::any_of(firsts.begin(), firsts.end(), [&](const std::string& f) { return files.count(f) > 0; })) continue;
        }
        const std::string path = fs::joinPath(dir, name);
        if (holdsImage(path) || (namedAsImage(name) && !opens(path))) found.push_back(path);
    }
    std::sort(folders.begin(), folders.end());
    for (const std::string& name : folders) find(fs::joinPath(dir, name), recursive, found, visited);
}

} // namespace

bool holdsImage(const std::string& path) {
    try {
        return openImage(path, fileStreamOpener()).volume.has_value();
    } catch (const ImageError& e) {
        switch (e.kind()) {
        // A container or set the reader recognised but found damaged or cannot read, or a set left half replaced.
        case ErrorKind::Corrupt:
        case ErrorKind::Unsupported:
        case ErrorKind::Refused:
            return true;
        // The file opened, and reading it (or a later part of its set) failed.
        case ErrorKind::Host:
            return opens(path);
        default:
            return false;
        }
    }
}

std::vector<std::string> findImages(const std::string& dir, bool recursive) {
    std::vector<std::string> found;
    std::vector<fs::FileId> visited;
    find(dir, recursive, found, visited);
    return found;
}

} // namespace diskorra
