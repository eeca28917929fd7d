// A digest of every file of an image, as the hash verb prints them.
#pragma once

#include "host/digest.hpp"
#include "image/open_image.hpp"
#include "image/report_sink.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace diskorra {

struct FileDigest {
    std::string path; // in the image, '/' separated, UTF-8
    std::string hex;  // lower case
};

struct ImageDigests {
    std::vector<FileDigest> files; // in walk order
    std::uint64_t bytes = 0;       // of every file read
};

// Reads every file of the opened image through the checked walk and digests
// it. Throws ImageError at the first corruption, and OperationCancelled
// between blocks when sink asks to stop.
ImageDigests hashImage(WalkedImage& image, DigestAlgorithm algorithm, ReportSink& sink);

} // namespace diskorra
