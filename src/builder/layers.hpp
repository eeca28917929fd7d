// The writer's model of a tree: one layer per directory, each with its
// entries, filled by the scan of a content root or the walk of an image and
// completed by the plan.
#pragma once

#include "builder/table_layout.hpp"
#include "host/fs.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace diskorra {

// One entry of a directory.
struct tFILE {
    std::string Name;      // host name, as listed (UTF-8 on POSIX)
    std::string ImageName; // the name's Windows-1252 bytes, as stored in the image
    std::string Path;      // full host path of the source; for a converted image, the image's path and the path inside it
    std::int64_t SourceOffset = 0; // for a converted image: the byte of the file's data in it
    std::uint8_t IsDir = 0;
    std::uint64_t ScanSize = 0;     // file length when scanned: the size the plan gives it
    fs::FileId Id;                  // to recognise the target image among the sources
    std::uint32_t StartSector = 0;  // set by the plan (in the kept layout: by the walk, as the places below)
    std::uint32_t SubLayer = 0;     // index in Layers of a directory's contents
    std::uint32_t Left = 0;         // links to other entries of the table, in 4-byte units; set by the plan
    std::uint32_t Right = 0;
    std::int64_t TableOffset = 0;   // byte of the entry's record from its table's start; set by the plan
    std::uint32_t Size = 0;         // bytes of data; 0 for directories; set by the plan
    std::uint8_t Attributes = 0;
};

// One directory.
struct tLayer {
    std::string DirPath;
    std::vector<tFILE> Files;   // in image order
    std::uint32_t DirSize = 0;  // bytes of its table as recorded; set by the plan
    std::uint32_t TableSector = 0; // where its table starts; set by the plan
    std::int64_t TableBytes = 0; // bytes its table takes in the image, whole sectors; set by the plan

    std::size_t Count() const { return Files.size(); }
};

// Layers[0] is never used, so that SubLayer 0 means "none"; the root is layer 1.
struct LayerTable {
    std::vector<tLayer> Layers = std::vector<tLayer>(1);
    std::uint32_t LayerCount = 0;
    TableLayout Layout = TableLayout::Chain;
    // Built images mark every entry read-only; converted ones keep the byte as read.
    bool MarkReadOnly = true;
};

} // namespace diskorra
