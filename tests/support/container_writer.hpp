// A test-only writer of the containers images are kept in: split sets, CCI
// and CSO, each written in memory from the containers' own rules, so that
// readers can be checked against the plain image and corrupted in place.
#pragma once

#include "support/bytes.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace diskorra {
class SectorSource;
}

namespace diskorra::test {

// Every byte of the image that source serves, read in one call (a short read fails the test).
std::string readAll(SectorSource& source);

// The image cut into parts of partSize bytes (the last one shorter).
std::vector<std::string> splitBytes(const std::string& image, std::size_t partSize);

// Writes parts as dir/NAME.1.EXT, dir/NAME.2.EXT, ...; returns their paths.
std::vector<std::string> writeParts(const std::string& dir, const std::string& name, const std::string& ext,
                                    const std::vector<std::string>& parts);

struct CciOptions {
    // Whether compressed records have bit 31 of their index entry set; a
    // record whose size is not 2048 is compressed either way.
    bool markCompressed = true;
};

// A CCI container of image (a whole number of sectors): 32-byte header,
// records from byte 32 (each sector LZ4-compressed when that makes it
// smaller, else stored as it is), then the index.
std::string makeCci(const std::string& image, CciOptions options = {});
// Split CCI: each part an independent CCI of sectorsPerPart sectors (the last fewer).
std::vector<std::string> makeSplitCci(const std::string& image, std::size_t sectorsPerPart);

// A CSO container (LZ4, version 2): 24-byte header, the index, the records,
// zero padding to a multiple of 0x400.
std::string makeCso(const std::string& image);
// Split CSO: header and index in the first part, records running on into
// parts of at most partLimit bytes each (before padding), offsets starting
// again from 0 in every part.
std::vector<std::string> makeSplitCso(const std::string& image, std::size_t partLimit);

} // namespace diskorra::test
