// One line of a checksum list in the form sha1sum writes and `sha1sum -c` reads.
#pragma once

#include <string>

namespace diskorra::cli {

// "HEX  path"; a path holding a backslash, a newline or a carriage return has
// them escaped (\\, \n, \r) and the line starts with a backslash, as sha1sum does.
std::string checksumLine(const std::string& hex, const std::string& path);

} // namespace diskorra::cli
