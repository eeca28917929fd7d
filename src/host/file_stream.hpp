// Streams over the host's files.
#pragma once

#include "host/fs.hpp"
#include "image/stream.hpp"

#include <optional>
#include <vector>

namespace diskorra {

// Opens path in mode. Readers share: a stream opened to Read admits other
// readers; any other mode holds the file alone, and no opener, this process
// included, can open or create it meanwhile (nor can a Read while another
// program holds the file without sharing). Throws ImageError with
// "Cannot open file %s" or, for Replace and New, "Cannot create file %s".
std::unique_ptr<Stream> openFileStream(const std::string& path, OpenMode mode);

// Copies up to n bytes from position of from's file to to's position; on
// Linux inside the kernel (copy_file_range or a splice: no trip through user
// memory, and shared blocks on file systems that can share them), passing
// over the holes of from's file without writing them (so a copy that ends in
// a hole leaves to's file shorter than to's position: the caller sets its
// length), on Windows by positioned reads and writes of the two files.
// Returns how many bytes it copied and moves to's position past them; what it
// did not copy (0 bytes where the kernel or the streams cannot do it, or the
// rest after a failure) the caller copies by reading and writing, which also
// reports any error. Reads and writes of either stream go on as before.
std::size_t copyFileRange(Stream& from, std::int64_t position, Stream& to, std::size_t n);

// The identity of the host file a stream of openFileStream has open; nullopt
// for any other stream.
std::optional<fs::FileId> openedFileId(const Stream& stream);

// Opens through open, noting in ids the identity of every file opened to be
// read, so that a run's outputs can be kept off the files it reads (checked on
// the files as opened, not on their names). ids must outlive the opener.
StreamOpener notingReadFiles(StreamOpener open, std::vector<fs::FileId>& ids);

inline const StreamOpener& fileStreamOpener() {
    static const StreamOpener opener = openFileStream;
    return opener;
}

} // namespace diskorra
