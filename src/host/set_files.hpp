// What the set journal asks of each host: moving and removing files by path,
// flushing a directory, and knowing the hidden files a replacing stream leaves
// when its run is stopped. Each host's side lives beside its replacing stream.
#pragma once

#include <optional>
#include <string>

namespace diskorra::host {

// Moves from over to, replacing a file there; "" or the system's reason.
std::string moveReplacing(const std::string& from, const std::string& to);
// Removes the file at path; "" when it is gone (or was never there), else the system's reason.
std::string removeFile(const std::string& path);
// Makes the renames done in dir reach the disk (nothing where the host does it itself).
void syncDirectory(const std::string& dir);

// A hidden name, free in its directory, under which an old file named name is kept aside.
std::string keptAsideName(const std::string& name);
// The name whose temporary (or kept old) file entry is, when entry is named
// as a replacing stream names them; nullopt for any other name.
std::optional<std::string> abandonedFileTarget(const std::string& entry);
// Removes the regular file at path unless a run still holds it (a temporary
// file is held by the run writing it, a kept old file by the run replacing
// it); whether it went.
bool removeIfAbandoned(const std::string& path);

} // namespace diskorra::host
