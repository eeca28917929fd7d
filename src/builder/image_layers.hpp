// The layer table of an image's tree, read through the one walk: names and
// attribute bytes as the image holds them, each file's data left in the image.
// In the kept layout each entry also keeps its place: its table's sector and
// size, its record's offset and links, its file's start sector and size.
#pragma once

#include "builder/layers.hpp"
#include "image/image_walk.hpp"

#include <string>

namespace diskorra {

// Walks the image and returns its tree as layers, each directory's entries in
// image order. imageName names the image in messages and in each entry's
// Path (the image's path, '/', the path inside it). Throws ImageError naming
// the path for a tree that cannot be written again: an unusable name, and the
// refusals of entry_order.hpp.
LayerTable layersOfImage(ImageWalk& walk, const std::string& imageName, TableLayout layout);

} // namespace diskorra
