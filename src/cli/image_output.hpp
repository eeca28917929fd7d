// What build and convert share on the command line: the options that choose
// the image they write, and the rules for the files it goes to.
#pragma once

#include "image/console_targets.hpp"
#include "builder/write_image.hpp"

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

namespace diskorra::cli {

struct ImageOutputArgs {
    std::optional<ContainerKind> to;
    bool split = false;
    TableLayout layout = TableLayout::Console;
    int level = kDefaultLevel;
    bool force = false;
    bool noSpaceCheck = false;
    std::optional<Target> target; // --for
    std::string name;             // --name
};

// --to, --split, --layout, --level, --for, --name, -f/--force and --no-space-check. output
// names the verb's output argument ("OUT") and action its work ("Convert")
// in the help texts; keepLayout offers --layout keep (a conversion).
void addImageOutputOptions(CLI::App& verb, ImageOutputArgs& args, const std::string& output, const std::string& action,
                           bool keepLayout);

// --to, else output's extension (.iso, .cci, .cso), else a plain image.
ContainerKind outputKind(const ImageOutputArgs& args, const std::string& output);

// The options the core takes for an output of kind.
ImageOptions imageOptions(const ImageOutputArgs& args, ContainerKind kind);

// The options for output: --for's rules over --to, --split and output's
// extension when a target is named. Throws CliError for a combination the
// target cannot take, saying why.
ImageOptions outputOptions(const ImageOutputArgs& args, const std::string& output);

// Whether --for names a target on the console's hard disk (a folder per
// game, FATX names, a manifest).
bool forConsole(const ImageOutputArgs& args);

// Refuses any of files that is not a regular file, or that exists without --force.
void refuseExistingOutputs(const std::vector<std::string>& files, bool force);

// The files written, as the success line names them: "a.1.cci, a.2.cci".
std::string joinedPaths(const std::vector<std::string>& paths);

} // namespace diskorra::cli
