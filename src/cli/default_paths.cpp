// Default output paths of extract and build.
#include "cli/default_paths.hpp"

#include "cli/cli_context.hpp"
#include "host/fs.hpp"
#include "image/part_names.hpp"

#include <optional>

namespace diskorra::cli {

namespace {

// name in place of path's last component; what comes before it stays as it was
// written, relative or absolute, with the user's own separators.
std::string beside(const std::string& path, const std::string& name) {
    std::size_t end = path.size();
    while (end > 0 && fs::isSeparator(path[end - 1])) --end;
    std::size_t start = end;
    while (start > 0 && !fs::isSeparator(path[start - 1])) --start;
    return path.substr(0, start) + name;
}

// The path the image is read as: a part of a split set is read as the whole
// set, named NAME.EXT (part 1 always, a later part when part 1 is beside it).
std::string setOrImagePath(const std::string& imagePath) {
    const std::optional<PartName> part = parsePartName(imagePath);
    if (part && (part->number == 1 || fs::fileExists(part->path(1)))) return part->setPath();
    return imagePath;
}

} // namespace

std::string defaultExtractDir(const std::string& givenPath) {
    const std::string imagePath = setOrImagePath(givenPath);
    std::string name = fs::baseName(imagePath);
    std::string stem = fs::stripExtension(name);
    // "...iso" would give "..", "..iso" ".": names of directories that are not the image's own.
    const bool onlyDots = stem.find_first_not_of('.') == std::string::npos;
    return beside(imagePath, stem == name || onlyDots ? name + ".extracted" : stem);
}

std::string defaultImagePath(const std::string& contentRoot) {
    std::string root = contentRoot;
    std::string name = fs::baseName(root);
    if (name == "." || name == "..") {
        // "dir/." or "..": the name is that of the directory the path resolves to.
        root = fs::normalAbsolutePath(root);
        name = fs::baseName(root);
    }
    // baseName gives a root back whole: it has no name to give an image.
    if (fs::isRoot(name) || name == "." || name == "..")
        throw CliError("Cannot name an image after the directory " + contentRoot + "; give IMAGE");
    return beside(root, name + ".iso");
}

} // namespace diskorra::cli
