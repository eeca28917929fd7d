// The layer's UTF-8 paths as std::filesystem paths and back. A plain std::string
// would be read in the ANSI code page on Windows; these keep every character.
#pragma once

#include <filesystem>
#include <string>

namespace diskorra::fs {

std::filesystem::path toPath(const std::string& utf8);
std::string fromPath(const std::filesystem::path& path);

} // namespace diskorra::fs
