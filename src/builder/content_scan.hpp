// The scan of a content root into the layer table, depth-first, with every
// refusal made before anything is written.
#pragma once

#include "builder/layers.hpp"
#include "host/fs.hpp"

#include <string>
#include <vector>

namespace diskorra {

class ContentScan {
public:
    explicit ContentScan(LayerTable& table) : table_(table) {}

    // Appends a layer for path and, recursively, one for each directory below
    // it. Throws ImageError naming the path for anything an image cannot hold.
    void scanDirectory(const std::string& path);

private:
    std::vector<tFILE> listEntries(const std::string& path) const;

    LayerTable& table_;
    std::vector<fs::FileId> ancestors_; // directories on the way down, to catch link loops
};

// A fresh table holding root as layer 1, its tables to be laid out as layout says.
LayerTable scanContentRoot(const std::string& root, TableLayout layout = TableLayout::Chain);

} // namespace diskorra
