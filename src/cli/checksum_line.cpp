/*
 * Formats one checksum line, escaping the path only when it holds a backslash or a line break.
 */
#include "cli/checksum_line.hpp"

namespace diskorra::cli {

std::string checksumLine(const std::string& hex, const std::string& path) {
    if (path.find_first_of("\\\n\r") == std::string::npos) return hex + "  " + path;
    std::string escaped;
    for (char c : path) {
        if (c == '\\') escaped += "\\\\";
        else if (c == '\n') escaped += "\\n";
        else if (c == '\r') escaped += "\\r";
        else escaped += c;
    }
    // The path a\b gives \HEX  a\\b.
    return "\\" + hex + "  " + escaped;
}

} // namespace diskorra::cli
