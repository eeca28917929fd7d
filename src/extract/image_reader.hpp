// Read-only views of an image for listing and inspection.
#pragma once

#include "image/open_image.hpp"
#include "image/report_sink.hpp"
#include "image/sector_source.hpp"
#include "image/xbe_certificate.hpp"
#include "image/xex_title.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace diskorra {

struct ImageInfo {
    std::int64_t partitionOffset = 0; // 0, or where the game partition of a full-disc image starts
    std::uint32_t rootSector = 0;
    std::uint32_t rootSize = 0;
    std::uint64_t fileTime = 0;       // Windows FILETIME, UTC
    std::int64_t imageSize = 0;       // bytes of the image as read (decoded)
    ContainerInfo container;          // what it is stored in
    std::optional<XbeTitle> title;    // from the root's default.xbe; nullopt when it is missing or garbled
    bool treeTables = false;          // an entry links a left subtree: balanced tables, the console's layout
    bool entriesAcrossSectors = false; // an entry's record runs over a sector boundary of its table
    std::optional<XexTitle> xexTitle; // an Xbox 360 disc's, from the root's default.xex, likewise
};

struct ListedEntry {
    std::string path;      // relative to the root, '/' separated, host (UTF-8) names
    bool isDirectory = false;
    std::uint32_t size = 0;
    std::uint8_t attributes = 0;
};

// Both read the image the verb opened, walking the whole tree, and throw
// ImageError when it is corrupt, and OperationCancelled between entries when
// sink asks to stop.
ImageInfo readImageInfo(WalkedImage& image, ReportSink& sink);
ImageInfo readImageInfo(WalkedImage& image);
// Visits every entry, a directory before its contents; a table that lists one
// name twice is corrupt.
void listImage(WalkedImage& image, const std::function<void(const ListedEntry&)>& visit, ReportSink& sink);
void listImage(WalkedImage& image, const std::function<void(const ListedEntry&)>& visit);

} // namespace diskorra
