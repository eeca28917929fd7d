// The layer table of an image's tree, read through the one walk: names and
// attribute bytes as the image holds them, each file's data left in the image.
#pragma once

#include "builder/layers.hpp"
#include "image/image_walk.hpp"

#include <string>

namespace diskorra {

// Walks the image and returns its tree as layers, each directory's entries in
// the builder's order. imageName names the image in messages. Throws
// ImageError naming the path for a tree the builder could not write: an
// unusable name, names of one directory equal but for case, a table that
// links cannot reach in layout.
LayerTable layersOfImage(ImageWalk& walk, const std::string& imageName, TableLayout layout);

} // namespace diskorra
