// A file's data taken from the image a block at a time, the next block read
// (and, from a CCI or CSO container, decoded) on a second thread while the
// caller writes the current one, as long as blocks have bytes to decode. Each block is the sectors stored as they are
// at its start, as runs to copy straight from the container file, then the
// rest, read through the walk. Only the helper thread touches the image while
// a file is under way, so the sources need no locking.
#pragma once

#include "image/image_walk.hpp"
#include "image/sector_source.hpp"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace diskorra {

struct FileBlock {
    std::int64_t offset = 0;        // in the file
    std::size_t size = 0;           // bytes the block covers
    std::vector<StoredRun> runs;    // from its start: bytes stored as they are
    std::size_t stored = 0;         // bytes the runs cover
    std::vector<unsigned char> rest; // the bytes after them, read
};

// One helper thread that runs one task at a time.
class HelperThread {
public:
    HelperThread();
    ~HelperThread();
    HelperThread(const HelperThread&) = delete;
    HelperThread& operator=(const HelperThread&) = delete;

    // Starts task; the one before must have been waited for.
    void start(std::function<void()> task);
    // Waits for the task started last; rethrows what it threw.
    void wait();

private:
    void run(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::function<void()> task_;
    bool busy_ = false;
    std::exception_ptr failure_;
    std::jthread thread_; // last: stopped and joined before the rest goes
};

class FileBlocks {
public:
    // The bytes a block reads (or decodes) at most, kept twice while the next
    // block is prepared: a block of stored runs may be longer.
    static constexpr std::size_t kMostRead = 1 << 20;

    // helper nullptr: every block is read when asked for, on the caller's thread.
    FileBlocks(ImageWalk& walk, SectorSource& source, HelperThread* helper, const WalkEntry& file, std::int64_t blockSize);
    ~FileBlocks();
    FileBlocks(const FileBlocks&) = delete;
    FileBlocks& operator=(const FileBlocks&) = delete;

    // The next block, nullptr at the end of the file. Valid until the next call;
    // the block after it is being prepared meanwhile.
    FileBlock* next();
    // Lets the caller read through the walk itself (a copy the kernel refused):
    // waits until the helper has finished with the image.
    void pause();

private:
    void prepare(FileBlock& block, std::int64_t offset);

    ImageWalk& walk_;
    SectorSource& source_;
    HelperThread* helper_;
    const WalkEntry& file_;
    const std::int64_t blockSize_;
    FileBlock blocks_[2];
    int current_ = -1;       // the block handed out last
    bool pending_ = false;   // the helper is preparing the other block
    bool ready_ = false;     // the other block is prepared (waited for by pause)
};

} // namespace diskorra
