/*
 * Turns copies of any size into bar moves at chunk boundaries, with done_ carrying the place in
 * the file between calls.
 */
#include "image/chunk_progress.hpp"

#include "image/format.hpp"

#include <algorithm>

namespace diskorra {

ChunkProgress::ChunkProgress(ReportSink& sink, std::int64_t size, ShortChunk shortChunk)
    : sink_(sink), shortChunk_(shortChunk) {
    sink_.setProgressMax(int(size / format::kCopyChunk));
    sink_.setProgressPosition(0);
}

void ChunkProgress::advance(std::int64_t bytes) {
    const std::int64_t chunk = format::kCopyChunk;
    const std::int64_t end = done_ + bytes;
    for (std::int64_t at = done_; at < end;) {
        // Stops at each chunk boundary and at end: one chunk copied from 2.5 chunks stops at 3,
        // then at 3.5.
        at = std::min((at / chunk + 1) * chunk, end);
        const bool whole = at % chunk == 0;
        if (!whole && shortChunk_ == ShortChunk::Uncounted) continue;
        if ((at / chunk) % format::kProgressEveryChunks == 0) sink_.setProgressPosition(int(at / chunk));
    }
    done_ = end;
}

} // namespace diskorra
