/*
 * Turns a provoked failure into the text to expect, from errorText on Windows (with one fixed
 * string for a directory) and from strerror elsewhere.
 */
#include "support/host_reasons.hpp"

#ifdef _WIN32
#include "host/text_windows.hpp"
#else
#include <cerrno>
#include <cstring>
#endif

namespace diskorra::test {

std::string hostReason(HostFailure failure) {
#ifdef _WIN32
    switch (failure) {
    case HostFailure::NoSuchFile: return win::errorText(ERROR_FILE_NOT_FOUND);
    case HostFailure::NoSuchDirectory: return win::errorText(ERROR_PATH_NOT_FOUND);
    case HostFailure::NameTooLong: return win::errorText(ERROR_FILENAME_EXCED_RANGE);
    case HostFailure::IsADirectory: return "it is a directory";
    }
#else
    switch (failure) {
    // ENOENT covers a missing file and a missing directory alike, where Windows has a code for
    // each.
    case HostFailure::NoSuchFile:
    case HostFailure::NoSuchDirectory: return std::strerror(ENOENT);
    case HostFailure::NameTooLong: return std::strerror(ENAMETOOLONG);
    case HostFailure::IsADirectory: return std::strerror(EISDIR);
    }
#endif
    // Reached only for a value outside the enumeration.
    return {};
}

} // namespace diskorra::test
