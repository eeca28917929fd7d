// The images a reading verb was given, and running the verb on each in turn.
#pragma once

#include "cli/cli_context.hpp"

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

namespace diskorra::cli {

// Each argument as it is, except a folder, which stands for the images in it
// (in its subfolders too when recursive). A folder without images is an error
// naming it.
std::vector<std::string> expandImageArguments(const std::vector<std::string>& arguments, bool recursive);

// Whether any argument is a folder: its images are a batch, each named in
// what is printed and counted at the end, however many there are.
bool namesFolder(const std::vector<std::string>& arguments);

// Runs run on each image. With one image its failure ends the verb as any
// failure does; with several, or in a batch (a folder's images), each failure
// is printed (and handed to failed, when given) and the rest still run, and
// the verb ends with FailuresReported when any failed. Ctrl-C ends the whole run.
void forEachImage(const CliContext& context, const std::vector<std::string>& images,
                  const std::function<void(const std::string&)>& run,
                  const std::function<void(const std::string&, const std::exception&)>& failed = {},
                  bool batch = false);

// -r: folders given as images are searched below as well.
void addRecursiveFlag(CLI::App& verb, bool& recursive);

} // namespace diskorra::cli
