#include "cli/output_paths.hpp"

#include "cli/cli_context.hpp"
#include "host/fs.hpp"
#include "host/utf8_path.hpp"

#include <filesystem>

namespace diskorra::cli {

void addForceOption(CLI::App& verb, bool& force) {
    verb.add_flag("-f,--force", force, "Replace outputs that exist (only regular files are ever replaced)");
}

void refuseExistingOutput(const std::string& path, bool force) {
    const std::string kind = fs::nonFileKind(path);
    if (!kind.empty()) throw CliError(path + " is " + kind + ", not a file");
    if (!force && fs::entryExists(path)) throw CliError(path + " exists; use --force to replace it");
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code errorA, errorB;
    const auto pathA = std::filesystem::weakly_canonical(fs::toPath(a), errorA);
    const auto pathB = std::filesystem::weakly_canonical(fs::toPath(b), errorB);
    if (!errorA && !errorB && pathA == pathB) return true;
    const auto idA = fs::fileId(a), idB = fs::fileId(b);
    return idA && idB && *idA == *idB;
}

} // namespace diskorra::cli
