// The sector sources of the kinds, made through the kinds' records once the
// content of the first part has said which kind the parts hold.
#pragma once

#include "image/part_set.hpp"
#include "image/sector_source.hpp"

#include <memory>

namespace diskorra {

// The parts read one after another as one image.
std::unique_ptr<SectorSource> makePlainSource(PartSet parts);
// Each part a CCI container with its own header and index, decoded in order.
std::unique_ptr<SectorSource> makeCciSource(PartSet parts);
// A CSO container whose header and index are in the first part and whose records run on through the others.
std::unique_ptr<SectorSource> makeCsoSource(PartSet parts);

} // namespace diskorra
