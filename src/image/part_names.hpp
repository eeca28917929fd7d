// The names of the parts of a split set: NAME.1.EXT, NAME.2.EXT, ... for the
// set NAME.EXT, whatever the kind of image the parts hold.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace diskorra {

struct PartName {
    std::string stem; // everything before ".N.EXT", the directory included
    std::string ext;  // without its dot
    int number = 0;   // 1, 2, ...; at most four digits, no leading zero

    // The path of part n of the same set.
    std::string path(int n) const { return stem + "." + std::to_string(n) + "." + ext; }
    // The set's own name, NAME.EXT.
    std::string setPath() const { return stem + "." + ext; }
    // The names part n may go by where case tells names apart: its extension
    // as given, then in lower and in upper case (each once). The loaders match
    // a part's extension in any case, so mix.1.cci and mix.2.CCI are one set.
    std::vector<std::string> pathsInAnyCase(int n) const;
};

// The part that path names, when its last component reads NAME.N.EXT.
std::optional<PartName> parsePartName(const std::string& path);

// The journal a commit of the set NAME.EXT keeps beside it while its parts
// take their places (".NAME.EXT.journal", hidden): while it is there, the
// files on disk may be part old set and part new.
std::string setJournalPath(const std::string& setPath);

// NAME.1.EXT for NAME.EXT: the first part of the set that path names; "" for a
// path whose last component has no extension.
std::string firstSplitPart(const std::string& path);

// The extension of path's last component, without its dot; nullopt when it has none.
std::optional<std::string> extensionOfPath(const std::string& path);

// Whether a file is there to be read. It may be asked again for one path,
// and may hold the files it finds open for the caller.
using PartPresent = std::function<bool(const std::string& path)>;

// The parts of the split set path names, as they are on disk: any part of
// it (NAME.N.EXT while part 1 is there too), or NAME.EXT when it is not
// there itself but NAME.1.EXT is. Each part is looked for with its extension
// in any case, and is path itself where path is a part.
struct SplitSet {
    std::vector<std::string> parts; // from part 1 on, in order; none when path names no set
    std::string missing;            // a part missing before one that is there (or path); "" when none
};
SplitSet findSplitSet(const std::string& path, const PartPresent& present);

// Whether path names an image that is there: a file, or a split set kept
// only as its parts.
bool imageFilesPresent(const std::string& path, const PartPresent& present);

} // namespace diskorra
