// Copying a range between two open host files inside the kernel.
#include "host/file_stream.hpp"
#include "host/posix_files.hpp"

#include <cerrno>
#include <unistd.h>

namespace diskorra {

std::size_t copyFileRange(Stream& from, std::int64_t position, Stream& to, std::size_t n) {
    const auto* source = dynamic_cast<const posix::DescriptorStream*>(&from);
    const auto* target = dynamic_cast<const posix::DescriptorStream*>(&to);
    if (!source || !target || position < 0) return 0;
    loff_t in = position, out = to.position();
    std::size_t done = 0;
    while (done < n) {
        ssize_t got = ::copy_file_range(source->descriptor(), &in, target->descriptor(), &out, n - done, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break; // unsupported, the end of the source, or a failure the caller's own copy reports
        done += std::size_t(got);
    }
    to.seek(to.position() + std::int64_t(done));
    return done;
}

} // namespace diskorra
