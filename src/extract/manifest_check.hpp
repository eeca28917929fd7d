// The NAME.sha1 manifest written beside a game's parts for the console's hard
// disk: each line "SHA1  FILE", FILE beside the manifest, as sha1sum writes
// it. verify checks the parts of a copy against it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace diskorra {

// The manifest beside the image opened as path (any part of a set, or the
// set's own name): NAME.sha1; "" when there is none.
std::string manifestBeside(const std::string& path);

struct ManifestCheck {
    int matched = 0;                   // files whose digest is the one listed
    std::vector<std::string> problems; // a line per file that is missing or differs, or line unread
};

// Reads every file manifest lists and compares its SHA-1.
ManifestCheck checkManifest(const std::string& manifest);

// Checks the manifest beside the image opened as path, if there is one
// (nullopt when not): a copy whose files are missing or differ from what it
// lists is a corrupt image, ImageError "Corrupt image PATH: PROBLEM" with the
// first problem and how many more there are.
std::optional<ManifestCheck> requireManifestMatch(const std::string& path);

} // namespace diskorra
