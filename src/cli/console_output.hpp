// Outputs for the console's hard disk: each game in a folder of its own
// under a name FATX holds, a warning when an output's name would not suit
// FATX, and the NAME.sha1 manifest written beside a game's parts.
#pragma once

#include "builder/write_image.hpp"
#include "cli/cli_context.hpp"
#include "image/console_targets.hpp"
#include "image/open_image.hpp"

#include <functional>
#include <string>
#include <vector>

namespace diskorra::cli {

// The game's title in the opened image's default.xbe (any kind of image),
// "" when there is none (throws ImageError as readImageInfo does); or in the
// default.xbe of a folder, "" when there is none or it cannot be read.
std::string titleOfImage(WalkedImage& image);
std::string titleOfFolder(const std::string& dir);

// DIR/NAME/NAME.EXT: where a game named name goes in dir.
std::string gameOutput(const std::string& dir, const std::string& name, const OutputFormat& format);

// The names of games going into one folder: chosen (--name) for a single
// game, else each title (or stem) made FATX-safe and then distinct; a note
// on context.err says which was renamed and why.
std::vector<std::string> gameNames(const CliContext& context, const std::string& chosen,
                                   const std::vector<std::string>& titles, const std::vector<std::string>& stems,
                                   const OutputFormat& format);

// Refuses, saying why, an output for a console target whose file names
// (every part's) FATX cannot hold.
void requireFatxNames(const std::string& output, const OutputFormat& format);

// Without --for: warns on context.err when a CCI, CSO or split output has a
// name FATX cannot hold, saying what --for would write instead.
// title gives the game's title, read only when a warning is due.
void warnOfFatxName(const CliContext& context, const std::string& output, const OutputFormat& format,
                    const std::function<std::string()>& title, const std::string& stem);

// Reads back the files just written of a CCI, CSO or split output (nothing
// for a plain image in one file) against the loaders' rules, at most maxParts
// parts when it is bound (0: not). On a broken rule removes every one of them,
// and the files written alongside them (a manifest), and throws CliError naming the rule.
void readBack(const std::string& output, const std::vector<std::string>& written, const OutputFormat& format,
              int maxParts, const std::vector<std::string>& alongside = {});

// NAME.sha1 beside output NAME.EXT: the sha1sum line of each part, in order,
// named relative to the folder. withManifest has the output's writing make it
// from the parts as written and commit it with them, as one set.
std::string manifestPath(const std::string& output);
ImageOptions withManifest(ImageOptions options, const std::string& output);

} // namespace diskorra::cli
