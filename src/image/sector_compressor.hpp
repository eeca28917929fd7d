// LZ4 HC compression of 2048-byte sectors, each on its own, spread over
// threads. Every sector's block depends on that sector alone, so the result
// is the same whatever the number of threads.
#pragma once

#include <cstddef>
#include <vector>

namespace diskorra {

class SectorCompressor {
public:
    // threads 0: one per core.
    SectorCompressor(int level, unsigned threads);

    // blocks[i] becomes the raw LZ4 block (no frame) of sector i of the count
    // sectors at data.
    void compress(const unsigned char* data, std::size_t count, std::vector<std::vector<unsigned char>>& blocks);

private:
    void compressRange(unsigned thread, unsigned threads, const unsigned char* data, std::size_t count,
                       std::vector<std::vector<unsigned char>>& blocks);

    int level_;
    std::vector<std::vector<char>> states_; // one LZ4 HC state per thread
    std::vector<unsigned char> zeroBlock_;  // sectors of zeros are common: holes, padding
};

} // namespace diskorra
