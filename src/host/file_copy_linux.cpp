// Copying a range between two open host files inside the kernel, holes kept.
#include "host/file_stream.hpp"
#include "host/posix_files.hpp"

#include <algorithm>
#include <cerrno>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <sys/stat.h>
#include <unistd.h>

namespace diskorra {
namespace {

// The kernel's copy moves whole pages when the two offsets lie alike in their
// pages; otherwise most file systems splice piece by piece, which on ext4
// costs 1.4 times a read and a write through a small buffer (see
// bench/README.md), so such a copy is left to the caller's own read and
// write. tmpfs splices any piece of its pages as fast as whole ones, and a
// read and a write there copy the bytes twice.
bool kernelCopies(int source, loff_t from, loff_t to) {
    static const long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0 || (from - to) % page == 0) return true;
    struct statfs fs {};
    return ::fstatfs(source, &fs) == 0 && fs.f_type == TMPFS_MAGIC;
}

} // namespace

std::size_t copyFileRange(Stream& from, std::int64_t position, Stream& to, std::size_t n) {
    const auto* source = dynamic_cast<const posix::DescriptorStream*>(&from);
    const auto* target = dynamic_cast<const posix::DescriptorStream*>(&to);
    if (!source || !target || position < 0) return 0;
    const int in = source->descriptor();
    if (!kernelCopies(in, position, to.position())) return 0;
    struct stat st {};
    if (::fstat(in, &st) != 0) return 0;
    // Only bytes the source holds: past its end the caller's own read reports the cut.
    const loff_t end = std::min<loff_t>(position + loff_t(n), st.st_size);
    loff_t at = position, out = to.position();
    bool failed = false;
    posix::DataMap& holes = source->dataMap();
    while (at < end && !failed) {
        // The source's holes stay holes: the output position moves past them
        // and nothing is written (copy_file_range would write their zeros).
        const posix::DataMap::Extent extent = holes.at(in, st, at);
        const loff_t runEnd = std::min<loff_t>(extent.end, end);
        if (!extent.data) {
            out += runEnd - at;
            at = runEnd;
            continue;
        }
        while (at < runEnd) {
            const ssize_t got = ::copy_file_range(in, &at, target->descriptor(), &out, std::size_t(runEnd - at), 0);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) { // unsupported, or a failure the caller's own copy reports
                failed = true;
                break;
            }
        }
    }
    const std::size_t done = std::size_t(at - position);
    to.seek(to.position() + std::int64_t(done));
    return done;
}

} // namespace diskorra
