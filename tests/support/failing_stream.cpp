/*
 * Wraps streams so that reads and writes stop moving bytes once a shared budget runs out. The
 * opener and the wrapper each capture the same budget pointer, so streams made at different times
 * drain one pair of counters. A test can hold its own pointer to refill the budget or look at the
 * totals.
 */
#include "host/file_stream.hpp"
#include "support/failing_stream.hpp"
#include "support/forwarding_stream.hpp"

#include <algorithm>

namespace diskorra::test {
namespace {

class FailingStream final : public ForwardingStream {
public:
    FailingStream(std::unique_ptr<Stream> inner, std::shared_ptr<FaultBudget> budget)
        : ForwardingStream(std::move(inner)), budget_(std::move(budget)) {
        ++budget_->openStreams;
    }
    ~FailingStream() override { --budget_->openStreams; }

    std::size_t read(void* buffer, std::size_t count) override {
        // Clamping in 64 bits lets the INT64_MAX default stand for no limit: with 10 bytes left
        // and a count of 16, 10 pass through and the read comes up short.
        std::size_t allowed = std::size_t(std::clamp<std::int64_t>(budget_->readBytes, 0, std::int64_t(count)));
        std::size_t got = allowed > 0 ? inner_->read(buffer, allowed) : 0;
        // Only bytes really moved are charged, so a short inner read costs no more than it gave.
        budget_->readBytes -= std::int64_t(got);
        budget_->bytesRead += std::int64_t(got);
        // Nothing clears this text, so lastError keeps returning it even after later calls
        // succeed.
        if (got < count) failed_ = "injected read failure";
        return got;
    }

    std::size_t write(const void* buffer, std::size_t count) override {
        std::size_t allowed = std::size_t(std::clamp<std::int64_t>(budget_->writeBytes, 0, std::int64_t(count)));
        std::size_t put = allowed > 0 ? inner_->write(buffer, allowed) : 0;
        budget_->writeBytes -= std::int64_t(put);
        budget_->bytesWritten += std::int64_t(put);
        if (put < count) failed_ = "No space left on device";
        return put;
    }

    std::string lastError() const override { return failed_.empty() ? inner_->lastError() : failed_; }

private:
    std::shared_ptr<FaultBudget> budget_;
    std::string failed_;
};

} // namespace

StreamOpener failingOpener(std::shared_ptr<FaultBudget> budget) {
    return [budget](const std::string& path, OpenMode mode) -> std::unique_ptr<Stream> {
        return std::make_unique<FailingStream>(openFileStream(path, mode), budget);
    };
}

StreamWrapper failingWrapper(std::shared_ptr<FaultBudget> budget) {
    return [budget](std::unique_ptr<Stream> stream) -> std::unique_ptr<Stream> {
        return std::make_unique<FailingStream>(std::move(stream), budget);
    };
}

} // namespace diskorra::test
