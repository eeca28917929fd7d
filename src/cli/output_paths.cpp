/*
 * Defines the force flag and the check made on an output path, which throws a CliError or returns
 * without touching the file.
 */
#include "cli/output_paths.hpp"

#include "cli/cli_context.hpp"
#include "host/fs.hpp"

namespace diskorra::cli {

void addForceOption(CLI::App& verb, bool& force) {
    verb.add_flag("-f,--force", force, "Replace outputs that exist (only regular files are ever replaced)");
}

void refuseExistingOutput(const std::string& path, bool force) {
    // An empty kind means there is no objection to the type of the entry; this test comes first so
    // that force cannot skip it.
    const std::string kind = fs::nonFileKind(path);
    if (!kind.empty()) throw CliError(path + " is " + kind + ", not a file");
    if (!force && fs::entryExists(path)) throw CliError(path + " exists; use --force to replace it");
}

} // namespace diskorra::cli
