/*
 * Wraps the opener so that files_ notes what the image reads.
 */
#include "extract/source_image.hpp"

namespace diskorra {

SourceImage::SourceImage(const std::string& path, const StreamOpener& open)
    : image_(path, notingReadFiles(open, files_)) {}

} // namespace diskorra
