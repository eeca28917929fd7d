// Parallel LZ4 HC compression of sectors.
#include "image/sector_compressor.hpp"

#include "image/format.hpp"
#include "image/zero_bytes.hpp"

#include <lz4.h>
#include <lz4hc.h>

#include <algorithm>
#include <thread>

namespace diskorra {
namespace {

constexpr int kSector = int(format::kSectorSize);

// The state is scratch memory that LZ4 sets up anew on each call, so nothing carries over between
// sectors, but two threads must not use one at the same time. The block is grown to the worst
// case, then cut to the n bytes produced.
void compressSector(void* state, int level, const unsigned char* sector, std::vector<unsigned char>& block) {
    block.resize(std::size_t(LZ4_compressBound(kSector)));
    const int n = LZ4_compress_HC_extStateHC(state, reinterpret_cast<const char*>(sector),
                                             reinterpret_cast<char*>(block.data()), kSector, int(block.size()), level);
    // With a destination of the full bound, compression cannot fail.
    block.resize(std::size_t(std::max(n, 0)));
}

} // namespace

SectorCompressor::SectorCompressor(int level, unsigned threads) : level_(level) {
    // hardware_concurrency may return 0 when the count is unknown; at least one state must exist
    // for the call below.
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    states_.assign(threads, std::vector<char>(std::size_t(LZ4_sizeofStateHC())));
    const std::vector<unsigned char> zeros(kSector, 0);
    // Made with the same level as other sectors, so copying it gives what compressing zeros would.
    compressSector(states_[0].data(), level_, zeros.data(), zeroBlock_);
}

void SectorCompressor::compressRange(unsigned thread, unsigned threads, const unsigned char* data, std::size_t count,
                                     std::vector<std::vector<unsigned char>>& blocks) {
    // Threads take sectors in strides: of 8 sectors among 3 threads, thread 1 takes 1, 4 and 7. No
    // two write the same block, so no lock is needed.
    for (std::size_t i = thread; i < count; i += threads) {
        const unsigned char* sector = data + i * kSector;
        if (allZero(sector, kSector))
            blocks[i] = zeroBlock_;
        else
            compressSector(states_[thread].data(), level_, sector, blocks[i]);
    }
}

void SectorCompressor::compress(const unsigned char* data, std::size_t count,
                                std::vector<std::vector<unsigned char>>& blocks) {
    // Resizing must finish before the helpers start, as it may move the blocks. Entries past count
    // keep their old content.
    if (blocks.size() < count) blocks.resize(count);
    const auto threads = unsigned(std::min<std::size_t>(states_.size(), count));
    // Each jthread joins when this vector is destroyed, so every block is complete on return.
    // Calls on one object must not overlap, since they would share states_.
    std::vector<std::jthread> helpers;
    for (unsigned t = 1; t < threads; ++t)
        helpers.emplace_back([this, t, threads, data, count, &blocks] { compressRange(t, threads, data, count, blocks); });
    compressRange(0, threads, data, count, blocks);
}

} // namespace diskorra
