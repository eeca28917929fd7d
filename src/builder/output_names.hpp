// The names of an image output: the kind its extension asks for, and the
// files it is written to, itself or the parts NAME.1.EXT, NAME.2.EXT, ... of a
// split set (the one rule of image/part_names.hpp).
#pragma once

#include "image/image_writer.hpp"

#include <optional>
#include <string>
#include <vector>

namespace diskorra {

// The kind an output's extension names (.iso, .cci or .cso, in any case);
// nullopt for any other extension or none.
std::optional<ContainerKind> kindOfExtension(const std::string& path);

// ".iso", ".cci" or ".cso".
std::string extensionOf(ContainerKind kind);

// Throws ImageError for a split output whose name has no extension: the part
// numbers go before it, and NAME.1, NAME.2 would not read back as a set.
void requireSplitName(const std::string& output);

// Whether an output of parts parts goes to numbered parts: a plain image when
// it needs more than one, a split container always.
bool numberedParts(const OutputFormat& format, int parts);

// The file part number part goes to: output itself unless numbered.
std::string outputPartPath(const std::string& output, bool numbered, int part);

// The files an output of parts parts is written to, in order.
std::vector<std::string> outputPartPaths(const std::string& output, const OutputFormat& format, int parts);

// The files an output may be written to, known before its size is: output
// itself and, when split, its first two parts. What exists among them is
// replaced, so they are checked before anything is written.
std::vector<std::string> possibleOutputFiles(const std::string& output, const OutputFormat& format);

// Removes the parts numbered past parts that an older and longer set of the
// same name left (they would be read back as the new set's continuation);
// nothing for an output that is not numbered. Throws ImageError for a part
// that cannot go, since the output would then read wrong.
void removeStaleParts(const std::string& output, const OutputFormat& format, int parts);

} // namespace diskorra
