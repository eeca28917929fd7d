/*
 * Ties an output directory's cleanup to an object's lifetime: the constructor records what it had
 * to create, and the destructor takes that back unless keep was called, also when an exception
 * ends the run.
 */
#include "cli/created_directories.hpp"

#include "cli/cli_context.hpp"
#include "host/fs.hpp"

#include <optional>
#include <utility>

namespace diskorra::cli {

CreatedDirectories::CreatedDirectories(const std::string& dir) {
    // An existing directory leaves created_ empty, so the destructor does not touch it.
    if (fs::directoryExists(dir)) return;
    // Anything else under that name, links followed: a file, a device, ...
    if (fs::fileExists(dir) || !fs::nonFileKind(dir).empty()) throw CliError("Not a directory: " + dir);
    std::string why;
    std::optional<std::vector<std::string>> created = fs::createDirectories(dir, &why);
    if (!created) throw CliError("Cannot create directory " + dir + (why.empty() ? "" : ": " + why));
    created_ = std::move(*created);
}

CreatedDirectories::~CreatedDirectories() {
    if (kept_) return;
    for (const std::string& dir : created_) fs::removeEmptyDirectory(dir);
}

} // namespace diskorra::cli
