// Streams that stop moving bytes after a budget, to drive every error path of
// a reader or a writer: a wrapped real file stream whose reads and/or writes
// come up short once the budget shared by all streams of one opener is spent.
#pragma once

#include "host/file_stream.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace diskorra::test {

struct FaultBudget {
    std::int64_t readBytes = INT64_MAX;   // bytes all reads together may still move
    std::int64_t writeBytes = INT64_MAX;  // bytes all writes together may still move
    std::int64_t bytesRead = 0;           // what went through, for finding the failure points
    std::int64_t bytesWritten = 0;
    int openStreams = 0;                  // streams opened and not yet destroyed
};

// An opener that wraps openFileStream's streams; every stream it makes draws on budget.
StreamOpener failingOpener(std::shared_ptr<FaultBudget> budget);

// Wraps streams made elsewhere (an extraction's files) the same way.
using StreamWrapper = std::function<std::unique_ptr<Stream>(std::unique_ptr<Stream>)>;
StreamWrapper failingWrapper(std::shared_ptr<FaultBudget> budget);

} // namespace diskorra::test
