// A directory's entries in image order, with the refusals of a table the
// format cannot hold: the same for a scanned tree and a walked image.
#pragma once

#include "builder/layers.hpp"

#include <string>
#include <vector>

namespace diskorra {

// Sorts files into image order (Windows-1252 names upper-cased, compared as
// unsigned bytes) and throws ImageError, naming the paths, for two names that
// differ only in case or for an entry that a link cannot reach in layout.
// dirPath names the directory in messages.
void orderEntries(std::vector<tFILE>& files, const std::string& dirPath, TableLayout layout);

} // namespace diskorra
