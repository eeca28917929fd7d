// The names of an image output: the files it is written to, itself or the
// parts NAME.1.EXT, NAME.2.EXT, ... of a split set (the one rule of
// image/part_names.hpp). The kind its extension asks for, and whether its
// parts are numbered, are the kinds' records' (image/container_kinds.hpp).
#pragma once

#include "image/container_kinds.hpp"

#include <optional>
#include <string>
#include <vector>

namespace diskorra {

// Throws ImageError for a split output whose name has no extension: the part
// numbers go before it, and NAME.1, NAME.2 would not read back as a set.
void requireSplitName(const std::string& output);

// The file part number part goes to: output itself unless numbered.
std::string outputPartPath(const std::string& output, bool numbered, int part);

// The files an output of parts parts is written to, in order.
std::vector<std::string> outputPartPaths(const std::string& output, const OutputFormat& format, int parts);

// The files an output may be written to, known before its size is: output
// itself and, when split, its first two parts and every part past them that
// exists (an older set's, or a stray, which goes with the old set). What
// exists among them is replaced, so they are checked before anything is written.
std::vector<std::string> possibleOutputFiles(const std::string& output, const OutputFormat& format);

// The parts of the set output names (NAME.N.EXT) that exist past the last of
// the parts parts a numbered output is written to, in order of number: an
// older, longer set's, or strays, which a reader would take for the new
// set's continuation. Nothing for an output that is not numbered: a plain
// NAME.EXT leaves a set NAME.N.EXT beside it alone.
std::vector<std::string> partsBeyond(const std::string& output, const OutputFormat& format, int parts);

} // namespace diskorra
