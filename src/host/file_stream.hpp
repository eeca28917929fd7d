// Streams over the host's files.
#pragma once

#include "image/stream.hpp"

namespace diskorra {

// Opens path in mode, exclusively: no other opener, this process included, can
// open or create the file while the stream holds it. Throws ImageError with
// "Cannot open file %s" or, for Create, "Cannot create file %s".
std::unique_ptr<Stream> openFileStream(const std::string& path, OpenMode mode);

inline const StreamOpener& fileStreamOpener() {
    static const StreamOpener opener = openFileStream;
    return opener;
}

} // namespace diskorra
