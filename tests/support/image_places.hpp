// A reader of where an image keeps things, written apart from the product's
// walk: it follows the volume descriptor and each table's links and records
// the sector and size of every table and file, for tests that compare the
// layout of two images.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace diskorra::test {

struct Place {
    std::uint32_t sector = 0;
    std::uint32_t size = 0;
    bool table = false; // a directory's table ("" is the root's), else a file's data

    bool operator==(const Place&) const = default;
};

// Every table and every file of the image in bytes (a game partition from its
// byte 0), by path ("dir/name"); tables of directories and files are apart,
// a directory's table under its own path. Throws std::runtime_error for a
// table that does not fit in the image.
std::map<std::string, Place> placesOf(const std::string& image);

// Sectors of a place: its size rounded up to whole sectors.
std::int64_t sectorsOf(const Place& place);

} // namespace diskorra::test
