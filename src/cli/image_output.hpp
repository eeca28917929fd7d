// What build and convert share on the command line: the options that choose
// the image they write, and the rules for the files it goes to.
#pragma once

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
};

// --to, --split, --layout, --level, -f/--force and --no-space-check. output
// names the verb's output argument ("OUT") and action its work ("Convert")
// in the help texts.
void addImageOutputOptions(CLI::App& verb, ImageOutputArgs& args, const std::string& output, const std::string& action);

// --to, else output's extension (.iso, .cci, .cso), else a plain image.
ContainerKind outputKind(const ImageOutputArgs& args, const std::string& output);

// The options the core takes for an output of kind.
ImageOptions imageOptions(const ImageOutputArgs& args, ContainerKind kind);

// Refuses any of files that is not a regular file, or that exists without --force.
void refuseExistingOutputs(const std::vector<std::string>& files, bool force);

// The files written, as the success line names them: "a.1.cci, a.2.cci".
std::string joinedPaths(const std::vector<std::string>& paths);

} // namespace diskorra::cli
