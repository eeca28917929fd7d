// Reading a file's blocks ahead on a helper thread.
#include "extract/file_blocks.hpp"

#include <algorithm>
#include <utility>

namespace diskorra {

HelperThread::HelperThread() : thread_([this](std::stop_token stop) { run(stop); }) {}

HelperThread::~HelperThread() {
    thread_.request_stop();
    changed_.notify_all();
}

void HelperThread::start(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    task_ = std::move(task);
    busy_ = true;
    failure_ = nullptr;
    changed_.notify_all();
}

void HelperThread::wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void HelperThread::run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!changed_.wait(lock, stop, [this] { return busy_ && task_; })) return;
        std::function<void()> task = std::move(task_);
        task_ = nullptr;
        lock.unlock();
        std::exception_ptr failure;
        try {
            task();
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        failure_ = failure;
        busy_ = false;
        changed_.notify_all();
    }
}

FileBlocks::FileBlocks(ImageWalk& walk, SectorSource& source, HelperThread* helper, const WalkEntry& file,
                       std::int64_t blockSize)
    : walk_(walk), source_(source), helper_(helper), file_(file), blockSize_(blockSize) {}

FileBlocks::~FileBlocks() {
    if (!pending_) return;
    try {
        helper_->wait(); // the blocks it fills go with this object
    } catch (...) {
        // the file is being given up already; the helper's failure adds nothing
    }
}

FileBlock* FileBlocks::next() {
    const std::int64_t size = file_.record.FileSize;
    const int slot = current_ < 0 ? 0 : 1 - current_;
    const std::int64_t offset = current_ < 0 ? 0 : blocks_[current_].offset + std::int64_t(blocks_[current_].size);
    if (offset >= size) return nullptr;
    if (pending_) helper_->wait();
    if (!pending_ && !ready_) prepare(blocks_[slot], offset); // the first block, or no helper
    pending_ = ready_ = false;
    current_ = slot;
    const std::int64_t after = offset + std::int64_t(blocks_[slot].size);
    // The helper takes the next block only while blocks need decoding: a block
    // stored as it is costs a lookup, less than handing it over to a thread.
    if (helper_ && after < size && !blocks_[slot].rest.empty()) {
        FileBlock& other = blocks_[1 - slot];
        helper_->start([this, &other, after] { prepare(other, after); });
        pending_ = true;
    }
    return &blocks_[slot];
}

void FileBlocks::pause() {
    if (!pending_) return;
    helper_->wait();
    pending_ = false;
    ready_ = true;
}

void FileBlocks::prepare(FileBlock& block, std::int64_t offset) {
    const std::int64_t size = file_.record.FileSize;
    block.offset = offset;
    block.size = std::size_t(std::min(blockSize_, size - offset));
    block.runs.clear();
    block.stored = 0;
    while (block.stored < block.size) {
        const StoredRun run = source_.storedRun(file_.dataPosition + offset + std::int64_t(block.stored),
                                                std::int64_t(block.size - block.stored));
        if (!run.file) break;
        block.runs.push_back(run);
        block.stored += std::size_t(run.length);
    }
    block.size = std::min(block.size, block.stored + kMostRead);
    block.rest.resize(block.size - block.stored);
    walk_.readFileData(file_, offset + std::int64_t(block.stored), block.rest.data(), block.rest.size());
}

} // namespace diskorra
