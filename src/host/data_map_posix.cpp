// The data map of an open file, from SEEK_DATA and SEEK_HOLE.
#include "host/data_map.hpp"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace diskorra::posix {

DataMap::Extent DataMap::at(int fd, const struct stat& st, std::int64_t at) {
    const std::int64_t size = st.st_size;
    // Blocks that cover the size leave no room for a hole (blocks preallocated
    // past the end can hide one; its zeros are then copied as data).
    if (std::int64_t(st.st_blocks) * 512 >= size) return {size, true};
    if (size != size_ || std::int64_t(st.st_blocks) != blocks_ || st.st_mtim.tv_sec != modified_.tv_sec || st.st_mtim.tv_nsec != modified_.tv_nsec) {
        size_ = size;
        blocks_ = std::int64_t(st.st_blocks);
        modified_ = st.st_mtim;
        from_ = to_ = 0;
        runs_.clear();
    }
    // The first map starts at 0 so that one pass covers every later range in
    // any order; a file with more runs than are kept is mapped from where asked.
    if (to_ == 0) map(fd, 0, size);
    if (at < from_ || at >= to_) map(fd, at, size);
    const auto run = std::upper_bound(runs_.begin(), runs_.end(), at, [](std::int64_t x, const Run& r) { return x < r.end; });
    if (run == runs_.end()) return {to_, false};
    if (run->begin > at) return {run->begin, false};
    return {run->end, true};
}

void DataMap::map(int fd, std::int64_t from, std::int64_t size) {
    runs_.clear();
    from_ = from;
    std::int64_t pos = from;
    while (pos < size && runs_.size() < maxRuns_) {
        ++queries_;
        const off_t data = ::lseek(fd, off_t(pos), SEEK_DATA);
        if (data < 0) {
            if (errno != ENXIO) runs_.push_back({pos, size}); // no hole information: all data
            pos = size;                                       // ENXIO: a hole up to the end
            break;
        }
        ++queries_;
        off_t hole = ::lseek(fd, data, SEEK_HOLE);
        if (hole < 0 || hole > size) hole = off_t(size);
        runs_.push_back({std::int64_t(data), std::int64_t(hole)});
        pos = hole;
    }
    to_ = std::max(pos, from + 1); // never empty: the offset asked is mapped
}

} // namespace diskorra::posix
