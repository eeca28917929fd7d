// A file's copy as the progress bar shows it: counted in kCopyChunk chunks and
// moved at every kProgressEveryChunks-th, as if the data went a chunk at a
// time however large the blocks that really move. Building and extraction
// both report their files' copies through it.
#pragma once

#include "image/report_sink.hpp"

#include <cstdint>

namespace diskorra {

class ChunkProgress {
public:
    // How a file's last, short chunk counts. A build reads it as one more
    // chunk, so the bar is told again where it stands when that is a move; an
    // extraction counts whole chunks only.
    enum class ShortChunk { Read, Uncounted };

    // Sets the bar's maximum to the whole chunks of size and puts it at 0.
    ChunkProgress(ReportSink& sink, std::int64_t size, ShortChunk shortChunk);

    // bytes more of the file were copied, in order from its start.
    void advance(std::int64_t bytes);

private:
    ReportSink& sink_;
    ShortChunk shortChunk_;
    std::int64_t done_ = 0;
};

} // namespace diskorra
