// What the verbs that write files may do to what is already there: nothing is
// replaced unless the user asked (--force), and only regular files ever are.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace diskorra::cli {

// -f, --force: replace outputs that exist.
void addForceOption(CLI::App& verb, bool& force);

// Refuses path, before any work, when it is anything but a regular file
// ("/dev/null is a character device, not a file"), whatever force says, or
// when it exists and force is not given ("game.iso exists; use --force to
// replace it").
void refuseExistingOutput(const std::string& path, bool force);

} // namespace diskorra::cli
