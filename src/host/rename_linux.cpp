// A rename that never replaces, as Linux has it (RENAME_NOREPLACE).
#include "host/posix_files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>

namespace diskorra::posix {

int renameNoReplace(int dir, const char* from, const char* to) {
    return ::renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0 ? 0 : errno;
}

} // namespace diskorra::posix
