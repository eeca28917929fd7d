// One record per kind of file an image is stored in (plain, CCI, CSO): its
// names, the bid it makes on a file's first bytes, how its parts are read and
// written, and how it splits. Every list of kinds (opening, --to, info, the
// window's filter, output names) goes through these records, so a new kind is
// one record here plus its reader and writer.
#pragma once

#include "image/image_writer.hpp"
#include "image/part_set.hpp"
#include "image/sector_source.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace diskorra {

// How an image of a kind goes into parts when it is split.
enum class SplitStyle {
    Parts,   // byte ranges of the image, read back to back; one that fits keeps its own name
    Slices,  // each part a container of its own, with its own header and index
    Records, // one header and index in the first part; the records run on through the others
};

// The first bytes of an image's first part a bid is made on.
inline constexpr std::size_t kBidBytes = 4;

struct ContainerRecord {
    ContainerKind kind;
    const char* name;      // as info names it ("plain", "cci")
    const char* extension; // without its dot, lower case; --to takes it too
    const char* label;     // as messages name it ("CCI", "plain image"): "it is a CCI"
    const char* writes;    // as "cannot write ..." names it ("CCI", "a plain image")
    // How surely the first n (at most kBidBytes) bytes of a first part say it
    // is of this kind: 0 not at all; the highest bid opens the parts.
    int (*bid)(const unsigned char* first, std::size_t n);
    // Reads the parts as one image; throws ImageError for a corrupt container.
    std::unique_ptr<SectorSource> (*open)(PartSet parts);
    // A writer of an image of imageSize bytes in format; format.splitAt is
    // set (splitAt below when none was asked for).
    std::unique_ptr<ImageWriter> (*write)(const OutputFormat& format, std::int64_t imageSize,
                                          const std::string& description, PartOpener openPart);
    SplitStyle splits;
    std::int64_t splitAt;      // where a split output moves on to its next part, unless asked otherwise
    std::int64_t partMultiple; // each part of a split output is padded to a multiple of this (1: not padded)
};

// Every kind, in the order lists show them: plain, CCI, CSO.
const std::vector<ContainerRecord>& containerKinds();
const ContainerRecord& recordOf(ContainerKind kind);

// The kind path's extension names (.iso, .cci or .cso, in any case); nullopt
// for any other extension or none.
std::optional<ContainerKind> kindOfExtension(const std::string& path);

// ".iso", ".cci" or ".cso".
std::string extensionOf(ContainerKind kind);

// The kind whose record bids highest on the first bytes of the set's first
// part, reading the parts. Throws ImageError for a failing read or a corrupt container.
std::unique_ptr<SectorSource> openContainer(PartSet parts);

// "split" for a plain image in several parts, else the record's name.
std::string containerName(const ContainerInfo& container);

// Whether an output of format in parts parts goes to numbered parts
// (NAME.1.EXT, ...): a kind split in parts only when it needs more than
// one, the others whenever they are split.
bool numberedParts(const OutputFormat& format, int parts);

// Parts an output of imageSize bytes is known to take before it is written:
// for a kind split in byte ranges, its count; 1 for the others, whose parts
// follow from what their sectors compress to.
int plannedParts(const OutputFormat& format, std::int64_t imageSize);

} // namespace diskorra
