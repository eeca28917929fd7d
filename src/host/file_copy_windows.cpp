// Copying a range between two open host files on Windows: positioned reads of
// the source written to the target, the source stream left where it was.
#include "host/file_stream.hpp"
#include "host/files_windows.hpp"

#include <algorithm>
#include <vector>

namespace diskorra {

std::size_t copyFileRange(Stream& from, std::int64_t position, Stream& to, std::size_t n) {
    const auto* source = dynamic_cast<const win::HandleStream*>(&from);
    if (!source || !dynamic_cast<const win::HandleStream*>(&to) || position < 0) return 0;
    constexpr std::size_t kBlock = 1024 * 1024;
    std::vector<unsigned char> buffer(std::min(n, kBlock));
    std::size_t done = 0;
    while (done < n) {
        const std::uint64_t at = std::uint64_t(position) + done;
        OVERLAPPED o{};
        o.Offset = DWORD(at & 0xFFFFFFFFu);
        o.OffsetHigh = DWORD(at >> 32);
        DWORD got = 0;
        // The end of the source or a failure: the caller's own copy reports what there is to report.
        if (!::ReadFile(source->handle(), buffer.data(), DWORD(std::min(n - done, kBlock)), &got, &o) || got == 0) break;
        const std::size_t put = to.write(buffer.data(), got);
        done += put;
        if (put < got) break;
    }
    return done;
}

} // namespace diskorra
