// Finding the points where a run can fail: a tracing opener records every read
// and write call of a clean run, and failurePoints() turns them into the byte
// budgets that make each call move nothing, or all but its last byte.
#pragma once

#include "image/report_sink.hpp"
#include "image/stream.hpp"
#include "support/failing_stream.hpp"
#include "support/forwarding_stream.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace diskorra::test {

struct StreamCall {
    std::string path;    // the stream's file
    std::int64_t before; // bytes all calls of this kind had moved before this one
    std::int64_t count;  // bytes it moved
};

struct CallTrace {
    std::vector<StreamCall> reads;
    std::vector<StreamCall> writes;
    std::int64_t bytesRead = 0;
    std::int64_t bytesWritten = 0;
};

// Which calls a fault sweep makes fail, and the budget that does it.
struct FaultKind {
    const char* name;
    std::vector<StreamCall> CallTrace::*calls;
    std::int64_t FaultBudget::*budget;
};

inline const FaultKind kFaultKinds[] = {
    {"reads", &CallTrace::reads, &FaultBudget::readBytes},
    {"writes", &CallTrace::writes, &FaultBudget::writeBytes},
};

// Opens real file streams and logs every call on them into trace.
StreamOpener tracingOpener(std::shared_ptr<CallTrace> trace);
// Logs every call on streams made elsewhere (an extraction's files) into trace.
StreamWrapper tracingWrapper(std::shared_ptr<CallTrace> trace);

struct FailurePoint {
    std::int64_t budget; // bytes the calls may move in all before coming up short
    std::string path;    // the file of the call that comes up short
};

// One point where a call moves nothing and one where it falls a byte short,
// for every call that moved bytes.
std::vector<FailurePoint> failurePoints(const std::vector<StreamCall>& calls);

// Keeps every text an operation reports, to show that none claims success.
class TextSink final : public ReportSink {
public:
    void setStatus(const std::string& text) override { texts.push_back(text); }
    void setDetail(const std::string& text) override { texts.push_back(text); }
    void setProgressMax(int) override {}
    void setProgressPosition(int) override {}
    void refresh() override {}
    void notice(const std::string& text, const std::string& caption) override {
        texts.push_back(caption + " " + text);
        ++notices;
    }
    void debugLog(const std::string& text) override { texts.push_back(text); }

    bool claimsSuccess() const;

    std::vector<std::string> texts;
    int notices = 0;
};

} // namespace diskorra::test
