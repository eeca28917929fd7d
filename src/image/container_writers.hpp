// The writers behind makeImageWriter, one per kind of output.
#pragma once

#include "image/image_writer.hpp"

namespace diskorra {

std::unique_ptr<ImageWriter> makePlainWriter(std::int64_t partSize, const std::string& description,
                                             PartOpener openPart);
std::unique_ptr<ImageWriter> makeCciWriter(const OutputFormat& format, const std::string& description,
                                           PartOpener openPart);
std::unique_ptr<ImageWriter> makeCsoWriter(const OutputFormat& format, std::int64_t imageSize,
                                           const std::string& description, PartOpener openPart);

} // namespace diskorra
