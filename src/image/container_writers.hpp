// The writers behind makeImageWriter, one per kind of output, chosen through the kinds' records.
#pragma once

#include "image/image_writer.hpp"

namespace diskorra {

// Parts of partSize bytes; an unsplit image is one part of the largest size.
std::unique_ptr<ImageWriter> makePlainWriter(std::int64_t partSize, const std::string& description,
                                             PartOpener openPart);
// The compressed ones take a record's write form; a split output moves on
// at format.splitAt, which must be set.
std::unique_ptr<ImageWriter> makeCciWriter(const OutputFormat& format, std::int64_t imageSize,
                                           const std::string& description, PartOpener openPart);
std::unique_ptr<ImageWriter> makeCsoWriter(const OutputFormat& format, std::int64_t imageSize,
                                           const std::string& description, PartOpener openPart);

} // namespace diskorra
