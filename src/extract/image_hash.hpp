// A digest of every file of an image, as the hash verb prints them.
#pragma once

#include "host/digest.hpp"
#include "image/image_walk.hpp"
#include "image/report_sink.hpp"

#include <functional>
#include <string>

namespace diskorra {

// Reads every file through the checked walk and calls onFile with its path in
// the image ('/' separated, UTF-8) and its digest as lower-case hex, in walk
// order. Throws ImageError at the first corruption, and OperationCancelled
// between blocks when sink asks to stop.
void hashImage(ImageWalk& walk, DigestAlgorithm algorithm, ReportSink& sink,
               const std::function<void(const std::string& path, const std::string& hex)>& onFile);

} // namespace diskorra
