// Default output paths of extract and build.
#include "cli/default_paths.hpp"

#include "cli/cli_context.hpp"
#include "host/fs.hpp"

#include <filesystem>

namespace diskorra::cli {

namespace {

// name placed in the directory that holds path, keeping a relative path relative.
std::string beside(const std::string& path, const std::string& name) {
    std::string parent = fs::parentPath(path);
    std::size_t end = path.find_last_not_of('/');
    bool hasDirectoryPart = end != std::string::npos && path.find('/') < end;
    if (!hasDirectoryPart) return name;
    if (!parent.empty() && parent.back() == '/') return parent + name;
    return fs::joinPath(parent, name);
}

} // namespace

std::string defaultExtractDir(const std::string& imagePath) {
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
        root = std::filesystem::absolute(root).lexically_normal().string();
        name = fs::baseName(root);
    }
    if (name.empty() || name == "/" || name == "." || name == "..")
        throw CliError("Cannot name an image after the directory " + contentRoot + "; give IMAGE");
    return beside(root, name + ".iso");
}

} // namespace diskorra::cli
