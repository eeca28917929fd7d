// The images in a folder, for the reading verbs that take a folder where they
// take images.
#pragma once

#include <string>
#include <vector>

namespace diskorra {

// The images directly in dir (and in its subfolders, when recursive), sorted
// by path: every file the reader opens as an Xbox image of any kind, and every
// container or split set too damaged to open, so that a check reports it, and
// every entry named as an image (.iso, .cci, .cso) that cannot be opened or is
// no regular file (a FIFO, a device, a dangling link), so that the verb
// reports why. A split set is one entry, its first part. Hidden files (a leading dot, as the
// temporary files of this program's outputs are) are passed over. Throws
// ImageError when dir cannot be listed.
std::vector<std::string> findImages(const std::string& dir, bool recursive);

// Whether the file (or split set) at path is one findImages would give.
bool holdsImage(const std::string& path);

} // namespace diskorra
