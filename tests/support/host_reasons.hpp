// The reasons the host layer gives for the failures tests provoke, in the
// operating system's own words, so a test expects exactly what this host says.
#pragma once

#include <string>

namespace diskorra::test {

enum class HostFailure {
    NoSuchFile,      // the last component is missing
    NoSuchDirectory, // a directory on the way is missing
    NameTooLong,     // one component is longer than a name may be
    IsADirectory,    // a file was asked for where a directory is
};

std::string hostReason(HostFailure failure);

} // namespace diskorra::test
