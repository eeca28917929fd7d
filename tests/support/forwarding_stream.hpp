// A stream that passes every call to the one it wraps; tests override what
// they alter (a failing read, a refused rename, a hook around each step).
#pragma once

#include "image/stream.hpp"

#include <memory>
#include <utility>

namespace diskorra::test {

class ForwardingStream : public Stream {
public:
    explicit ForwardingStream(std::unique_ptr<Stream> inner) : inner_(std::move(inner)) {}
    std::size_t read(void* buffer, std::size_t count) override { return inner_->read(buffer, count); }
    std::size_t write(const void* buffer, std::size_t count) override { return inner_->write(buffer, count); }
    bool seek(std::int64_t position) override { return inner_->seek(position); }
    std::int64_t position() const override { return inner_->position(); }
    std::int64_t size() const override { return inner_->size(); }
    std::uint8_t attributes() const override { return inner_->attributes(); }
    std::optional<std::int64_t> modified() const override { return inner_->modified(); }
    const std::string& path() const override { return inner_->path(); }
    std::string lastError() const override { return inner_->lastError(); }
    void commit() override { inner_->commit(); }
    void publish() override { inner_->publish(); }
    void restore() override { inner_->restore(); }
    void dropOld() override { inner_->dropOld(); }
    std::string pendingPath() const override { return inner_->pendingPath(); }
    std::string keptPath() const override { return inner_->keptPath(); }

protected:
    std::unique_ptr<Stream> inner_;
};

} // namespace diskorra::test
