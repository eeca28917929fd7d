// Where an image will run as it is: for each target --for names, whether it
// takes the image or the reasons it would not, and the conversion that fixes
// it. info prints this.
#pragma once

#include "extract/image_reader.hpp"
#include "image/console_targets.hpp"

#include <string>
#include <vector>

namespace diskorra {

struct TargetFit {
    Target target;
    std::vector<std::string> reasons; // none: the target takes the image
    std::string fix;                  // the diskorra-cli line that writes what it takes; "" when it takes it
};

// What the image is, in words: "full-disc dump", "plain image", "split set of
// 2 parts", "CCI", "CSO in 2 parts".
std::string imageKindText(const ImageInfo& info);

// How its tables are laid out: "balanced (the console's layout)", "chain",
// "chain, entries across sectors".
std::string layoutText(const ImageInfo& info);

// Every target in allTargets() order, for the image opened as path.
std::vector<TargetFit> targetFits(const std::string& path, const ImageInfo& info);

} // namespace diskorra
