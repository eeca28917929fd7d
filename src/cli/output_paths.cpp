#include "cli/output_paths.hpp"

#include "cli/cli_context.hpp"
#include "host/fs.hpp"
#include "host/utf8_path.hpp"

#include <filesystem>
#include <map>
#include <utility>

namespace diskorra::cli {

void addForceOption(CLI::App& verb, bool& force) {
    verb.add_flag("-f,--force", force, "Replace outputs that exist (only regular files are ever replaced)");
}

void refuseExistingOutput(const std::string& path, bool force) {
    const std::string kind = fs::nonFileKind(path);
    if (!kind.empty()) throw CliError(path + " is " + kind + ", not a file");
    if (!force && fs::entryExists(path)) throw CliError(path + " exists; use --force to replace it");
}

namespace {

// Whether the directory folds case, probed once per directory in a run.
bool foldsCase(const std::string& dir, const fs::FileId& id) {
    static std::map<std::pair<std::uint64_t, std::uint64_t>, bool> probed;
    const auto key = std::make_pair(id.device, id.inode);
    if (auto found = probed.find(key); found != probed.end()) return found->second;
    return probed[key] = fs::directoryFoldsCase(dir);
}

} // namespace

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code errorA, errorB;
    const auto pathA = std::filesystem::weakly_canonical(fs::toPath(a), errorA);
    const auto pathB = std::filesystem::weakly_canonical(fs::toPath(b), errorB);
    if (!errorA && !errorB && pathA == pathB) return true;
    const auto idA = fs::fileId(a), idB = fs::fileId(b);
    if (idA && idB && *idA == *idB) return true;
    // Names equal but for case in one directory are one file where its file
    // system ignores case (probed there; some such file systems give each
    // spelling an inode number of its own).
    if (fs::foldedName(fs::baseName(a)) != fs::foldedName(fs::baseName(b))) return false;
    const std::string dir = fs::parentPath(a);
    const auto dirA = fs::fileId(dir), dirB = fs::fileId(fs::parentPath(b));
    return dirA && dirB && *dirA == *dirB && foldsCase(dir, *dirA);
}

} // namespace diskorra::cli
