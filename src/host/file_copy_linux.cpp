// Copying a range between two open host files inside the kernel, holes kept.
#include "host/file_stream.hpp"
#include "host/posix_files.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <sys/stat.h>
#include <unistd.h>

namespace diskorra {
namespace {

// copy_file_range moves whole pages when the two offsets lie alike in their
// pages, and shares the blocks where the file system can (btrfs, XFS); tmpfs
// splices any piece of its pages as fast. Elsewhere it splices piece by
// piece through a pipe of 16 pages when the offsets lie differently, and a
// splice through a pipe of 1 MiB of our own is faster: on ext4 a 1 GiB copy
// took 0.19 s so, against 0.25 to 0.31 s by copy_file_range and 0.19 to 0.55
// s by a read and a write (which copy the bytes twice); see bench/README.md.
// Through our pipe at aligned offsets, too, the copy was faster in a loop but
// two to four times slower right after the image was written, on this
// benchmark's virtual machine: aligned copies stay with copy_file_range.
bool copyFileRangeServes(int source, loff_t from, loff_t to) {
    static const long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0 || (from - to) % page == 0) return true;
    struct statfs fs {};
    return ::fstatfs(source, &fs) == 0 && fs.f_type == TMPFS_MAGIC;
}

// A pipe of this thread's for splicing, of 1 MiB where the system allows it.
class SplicePipe {
public:
    static constexpr int kWanted = 1 << 20;

    ~SplicePipe() { close(); }
    // False when no pipe can be made; the caller copies otherwise.
    bool open() {
        if (read_ >= 0) return true;
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return false;
        read_ = ends[0];
        write_ = ends[1];
        const int size = ::fcntl(write_, F_SETPIPE_SZ, kWanted);
        capacity_ = size > 0 ? size : ::fcntl(write_, F_GETPIPE_SZ);
        if (capacity_ <= 0) capacity_ = 1 << 16;
        return true;
    }
    // After a failure bytes may be left inside: the next copy starts with a new pipe.
    void close() {
        if (read_ >= 0) ::close(read_);
        if (write_ >= 0) ::close(write_);
        read_ = write_ = -1;
    }
    int readEnd() const { return read_; }
    int writeEnd() const { return write_; }
    std::size_t capacity() const { return std::size_t(capacity_); }

private:
    int read_ = -1, write_ = -1, capacity_ = 0;
};

// Each copies from in at *at to out at *outAt, at most n bytes, moving both
// offsets past what was written: fewer than n when the source ends or a call
// fails (the caller's own copy then reports why). Each returns false, having
// copied nothing, where it cannot copy between these two files at all:
// copy_file_range between two file systems, splice on a file system without it.
bool copyRange(int in, loff_t* at, int out, loff_t* outAt, std::size_t n) {
    for (bool first = true; n > 0; first = false) {
        const ssize_t got = ::copy_file_range(in, at, out, outAt, n, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && first && (errno == EXDEV || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL))
            return false;
        if (got <= 0) break;
        n -= std::size_t(got);
    }
    return true;
}

bool spliceRange(int in, loff_t* at, int out, loff_t* outAt, std::size_t n) {
    thread_local SplicePipe pipe;
    if (!pipe.open()) return false;
    for (bool first = true; n > 0; first = false) {
        const ssize_t got = ::splice(in, at, pipe.writeEnd(), nullptr, std::min(n, pipe.capacity()), SPLICE_F_MOVE);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && first && errno == EINVAL) return false;
        if (got <= 0) break;
        // What came into the pipe goes out to the file before anything else is asked.
        for (std::size_t left = std::size_t(got); left > 0;) {
            const ssize_t put = ::splice(pipe.readEnd(), nullptr, out, outAt, left, SPLICE_F_MOVE);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                // The source offset moved past bytes that never reached the file: put it back.
                *at -= loff_t(left);
                pipe.close();
                return true;
            }
            left -= std::size_t(put);
        }
        n -= std::size_t(got);
    }
    return true;
}

} // namespace

std::size_t copyFileRange(Stream& from, std::int64_t position, Stream& to, std::size_t n) {
    const auto* source = dynamic_cast<const posix::DescriptorStream*>(&from);
    const auto* target = dynamic_cast<const posix::DescriptorStream*>(&to);
    if (!source || !target || position < 0) return 0;
    const int in = source->descriptor();
    const bool byCopyRange = copyFileRangeServes(in, position, to.position());
    struct stat st {};
    if (::fstat(in, &st) != 0) return 0;
    // Only bytes the source holds: past its end the caller's own read reports the cut.
    const loff_t end = std::min<loff_t>(position + loff_t(n), st.st_size);
    loff_t at = position, out = to.position();
    posix::DataMap& holes = source->dataMap();
    while (at < end) {
        // The source's holes stay holes: the output position moves past them
        // and nothing is written (copy_file_range would write their zeros).
        const posix::DataMap::Extent extent = holes.at(in, st, at);
        const loff_t runEnd = std::min<loff_t>(extent.end, end);
        if (!extent.data) {
            out += runEnd - at;
            at = runEnd;
            continue;
        }
        const int outFd = target->descriptor();
        const auto length = std::size_t(runEnd - at);
        // Between two file systems copy_file_range refuses; a splice goes anywhere.
        if (byCopyRange) {
            if (!copyRange(in, &at, outFd, &out, length)) spliceRange(in, &at, outFd, &out, length);
        } else if (!spliceRange(in, &at, outFd, &out, length)) {
            copyRange(in, &at, outFd, &out, length);
        }
        if (at < runEnd) break;
    }
    const std::size_t done = std::size_t(at - position);
    to.seek(to.position() + std::int64_t(done));
    return done;
}

} // namespace diskorra
