/*
 * Records the reads and writes of a clean run and turns them into byte budgets at which a later
 * run comes up short. Streams given the same trace add to the same totals, whichever file they
 * belong to, so a budget marks a point in the run as a whole. The clean run therefore has to come
 * first and make its calls in the same order.
 */
#include "host/file_stream.hpp"
#include "faults/fault_points.hpp"

#include <algorithm>
#include <cctype>

namespace diskorra::test {
namespace {

class TracingStream final : public ForwardingStream {
public:
    TracingStream(std::unique_ptr<Stream> inner, std::shared_ptr<CallTrace> trace)
        : ForwardingStream(std::move(inner)), trace_(std::move(trace)) {}

    std::size_t read(void* buffer, std::size_t count) override {
        // Logged once the inner call has returned, so a call that throws leaves no entry.
        std::size_t got = inner_->read(buffer, count);
        log(trace_->reads, trace_->bytesRead, got);
        return got;
    }
    std::size_t write(const void* buffer, std::size_t count) override {
        std::size_t put = inner_->write(buffer, count);
        log(trace_->writes, trace_->bytesWritten, put);
        return put;
    }

private:
    // Budgets count the bytes moved, so the running total does too (a read at the end moves fewer).
    void log(std::vector<StreamCall>& calls, std::int64_t& total, std::size_t moved) {
        // Stored before the total grows: two reads of 2048 bytes get 0 and 2048.
        calls.push_back({inner_->path(), total, std::int64_t(moved)});
        total += std::int64_t(moved);
    }

    std::shared_ptr<CallTrace> trace_;
};

} // namespace

StreamOpener tracingOpener(std::shared_ptr<CallTrace> trace) {
    return [trace](const std::string& path, OpenMode mode) -> std::unique_ptr<Stream> {
        return std::make_unique<TracingStream>(openFileStream(path, mode), trace);
    };
}

StreamWrapper tracingWrapper(std::shared_ptr<CallTrace> trace) {
    return [trace](std::unique_ptr<Stream> stream) -> std::unique_ptr<Stream> {
        return std::make_unique<TracingStream>(std::move(stream), trace);
    };
}

std::vector<FailurePoint> failurePoints(const std::vector<StreamCall>& calls) {
    std::vector<FailurePoint> points;
    for (const StreamCall& call : calls) {
        if (call.count == 0) continue;
        points.push_back({call.before, call.path});
        // A call moving 50 bytes after 100 gives budgets 100 and 149; for one byte both would be
        // the same.
        if (call.count > 1) points.push_back({call.before + call.count - 1, call.path});
    }
    return points;
}

bool TextSink::claimsSuccess() const {
    return std::any_of(texts.begin(), texts.end(), [](std::string text) {
        // Lowercases a copy, leaving texts unchanged. Without the unsigned cast, a negative char
        // would be undefined for tolower.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return text.find("success") != std::string::npos;
    });
}

} // namespace diskorra::test
