// The loaders' rules for the files an image is stored in, checked on the
// files themselves: what an output is read back against before it is called
// written, and what verify warns of in a set it reads.
#pragma once

#include "image/sector_source.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace diskorra {

// The files of the image opened as path, stored in parts files: path itself
// for one file, else each part of its set as it is found on disk (the
// extension in any case).
std::vector<std::string> partPathsOf(const std::string& path, int parts);

// The problems a loader would have with the set of parts (paths, in part
// order): more than maxParts of them (0: no bound), or names that do not sort
// in part order as the StellarOS attacher sorts them (names compared without
// regard to case, MakeMHz/stellar-attach, source/attach.c, compare_string_tails).
std::vector<std::string> setRuleProblems(const std::vector<std::string>& parts, int maxParts);

// Reopens the output written to parts (in part order) as an image, which
// checks every header field, the index's order and bounds; then checks that
// it is one set of exactly these parts, of imageSize bytes (unless -1), whose every part
// of a split output is at most kMaxPartBytes, a CSO part padded to 0x400
// bytes and a plain part a whole number of sectors, with setRuleProblems too.
// Returns the problems found; none when the output suits the loaders.
std::vector<std::string> readBackProblems(const std::vector<std::string>& parts, ContainerKind kind, bool split,
                                          std::int64_t imageSize, int maxParts);

} // namespace diskorra
