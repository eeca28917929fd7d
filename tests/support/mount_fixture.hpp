// The tree the mount tests show: a file large enough to take several reads,
// an empty file, an empty directory and a name outside ASCII.
#pragma once

#include "support/image_maker.hpp"

#include <string>
#include <vector>

namespace diskorra::test {

// The contents of Media/large.bin.
const std::string& mountLargeData();

std::vector<Node> mountTree();

} // namespace diskorra::test
