// A report sink that asks to stop at the n-th question, to cancel an
// operation at each of its blocks of work in turn.
#pragma once

#include "image/report_sink.hpp"

namespace diskorra::test {

class CancellingSink final : public NullReportSink {
public:
    // Answers "stop" to the question numbered stopAt (0 is the first) and every later one.
    explicit CancellingSink(long stopAt) : stopAt_(stopAt) {}
    bool cancelRequested() override { return asked_++ >= stopAt_; }
    long asked() const { return asked_; }

private:
    long stopAt_;
    long asked_ = 0;
};

} // namespace diskorra::test
