// A test-only writer of the containers images are kept in: split sets, CCI
// and CSO, each written in memory from the containers' own rules, so that
// readers can be checked against the plain image and corrupted in place.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace diskorra::test {

// The image cut into parts of partSize bytes (the last one shorter).
std::vector<std::string> splitBytes(const std::string& image, std::size_t partSize);

// Writes parts as dir/NAME.1.EXT, dir/NAME.2.EXT, ...; returns their paths.
std::vector<std::string> writeParts(const std::string& dir, const std::string& name, const std::string& ext,
                                    const std::vector<std::string>& parts);

} // namespace diskorra::test
