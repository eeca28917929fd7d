// Where an open file keeps data and where it has holes, asked of the file
// system once and kept, so that copying many ranges out of one image costs
// what the ranges cost. On tmpfs a SEEK_HOLE walks the file's pages from the
// offset asked to the next hole, which in an image without holes is its end:
// asked once per extracted file, that made extraction grow with the image
// rather than with the file.
#pragma once

#include <cstdint>
#include <vector>

#include <sys/stat.h>

namespace diskorra::posix {

class DataMap {
public:
    // A stretch from the offset asked up to end, all data or all hole.
    struct Extent {
        std::int64_t end = 0;
        bool data = true;
    };

    // maxRuns bounds the runs kept: a file with more is mapped a window at a time.
    explicit DataMap(std::size_t maxRuns = kDefaultMaxRuns) : maxRuns_(maxRuns) {}

    // The extent of fd (whose fstat is st) at at, which is below st.st_size.
    // A file whose allocated blocks cover its size has no holes and is never
    // asked; a file system that cannot say where the holes are has none.
    Extent at(int fd, const struct stat& st, std::int64_t at);

    // How many times the file system has been asked (each a lseek).
    std::int64_t queries() const { return queries_; }

    static constexpr std::size_t kDefaultMaxRuns = 1 << 16; // 1 MiB of runs

private:
    struct Run {
        std::int64_t begin, end; // data in [begin, end)
    };
    void map(int fd, std::int64_t from, std::int64_t size);

    std::size_t maxRuns_;
    std::vector<Run> runs_;         // sorted, the data runs of [from_, to_)
    std::int64_t from_ = 0, to_ = 0; // the stretch mapped; empty before the first map
    // The file as it was when mapped: a change of size, blocks or time maps it again.
    std::int64_t size_ = -1, blocks_ = -1;
    struct timespec modified_ {};
    std::int64_t queries_ = 0;
};

} // namespace diskorra::posix
