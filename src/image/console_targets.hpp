// Where an image is meant to run (xemu, a dashboard from the console's hard
// disk, the Cerbios loader, the StellarOS loader) and what each takes: the
// kind of output, whether it is split, how its files are named and grouped.
#pragma once

#include "image/image_writer.hpp"

#include <optional>
#include <string>
#include <vector>

namespace diskorra {

enum class Target { Xemu, Dashboard, Cerbios, Stellar };

// The most parts one game may have: the StellarOS attacher mounts at most 8
// files (MakeMHz/stellar-attach, source/attach.h, MAX_IMAGE_SLICES); the
// other console targets are held to the same, so one set suits every loader.
inline constexpr int kMaxLoaderParts = 8;

struct TargetRules {
    Target target;
    const char* name;        // as --for takes it
    const char* description; // as messages name it
    ContainerKind kind;      // what it is written as unless --to names another it takes
    std::vector<ContainerKind> kinds; // every kind it reads
    const char* kindsNote;   // says what it reads, when --to names another kind
    bool split;              // parts FATX holds
    bool console;            // on the console's hard disk: a folder per game, FATX names, a manifest
    int maxParts; // kMaxLoaderParts on the console's hard disk
};

// Every target, in the order --for lists them.
const std::vector<TargetRules>& allTargets();
const TargetRules& rulesOf(Target target);

// The format target takes, given what was asked (kind from --to or the
// output's name, nullopt when nothing chose one; split from --split).
// Throws ImageError saying why for a combination target cannot take.
OutputFormat formatFor(const TargetRules& target, std::optional<ContainerKind> askedKind, bool askedSplit,
                       OutputFormat format);

// The target a console output of format suits best, for advice: a split
// plain image the dashboards, CCI Cerbios, CSO StellarOS; nullopt for an
// unsplit plain image.
std::optional<Target> consoleTargetOf(const OutputFormat& format);

// The characters the longest file name of a game of format adds to its
// NAME: ".1.cci" when split (at most 8 parts, so one digit), else ".iso".
std::size_t nameSuffixLength(const OutputFormat& format);

// A game's NAME on the console: chosen (--name) when given, which must
// already suit FATX, else the title from its default.xbe made FATX-safe,
// else its file's stem made so. Throws ImageError when no name is left.
std::string gameName(const std::string& chosen, const std::string& title, const std::string& stem,
                     const OutputFormat& format);

// Names for several games in one folder: each distinct from the others
// (FATX ignores case) by taking its stem's name, then " (2)", " (3)"...
// notes gets a line for each game whose name was changed so.
std::vector<std::string> distinctNames(const std::vector<std::string>& names, const std::vector<std::string>& stems,
                                       const OutputFormat& format, std::vector<std::string>& notes);

} // namespace diskorra
