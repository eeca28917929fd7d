// Where extract and build put their output when no path is given.
#pragma once

#include <string>

namespace diskorra::cli {

// The image's file name without its extension, beside the image; for a part
// of a split set (NAME.N.EXT), the set's name NAME. An image
// whose name has no extension, or nothing but dots before it ("..iso"), gets
// ".extracted" added instead, so the directory is never the image's own path,
// ".", ".." or the directory holding the image.
std::string defaultExtractDir(const std::string& imagePath);

// The directory's name with ".iso" added, beside the directory. "." and ".."
// stand for the directories they name. Throws CliError for a root directory,
// which has no name to give.
std::string defaultImagePath(const std::string& contentRoot);

} // namespace diskorra::cli
