// The plan of the kept layout: a converted image's tables and file data stay
// at the sectors its source gives them, so nothing is laid out, only checked
// and put in the order the writer goes through the image.
#pragma once

#include "builder/data_source.hpp"
#include "builder/image_plan.hpp"
#include "builder/layers.hpp"

#include <string>

namespace diskorra {

// Plans table as its walk placed it (see image_layers.hpp): every table and
// non-empty file at its source sector, the image ending after the last of
// them. Throws ImageError, naming both, for two that overlap or one that
// overlaps the volume descriptor.
ImagePlan planKeptImage(LayerTable& table, DataSource& data);

} // namespace diskorra
