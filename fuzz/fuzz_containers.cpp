// Fuzz target over the container readers: the input's files (container_input.hpp)
// are opened from memory as an image of whatever kind their content says, and
// read whole in large reads and again in small ones through the stream the walk
// uses. A crash, a hang, a leak, memory out of proportion to the input, an
// exception other than ImageError, or two reads of one byte that disagree is a finding.
#include "container_input.hpp"
#include "memory_stream.hpp"

#include "image/image_error.hpp"
#include "image/sector_source.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Reads past this many bytes of decoded image are left out: a genuine index
// may describe far more than a fuzz input's worth of sectors.
constexpr std::int64_t kReadLimit = 4 << 20;

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace diskorra;
    std::vector<fuzz::ContainerFile> files = fuzz::containerFiles(data, size);
    if (files.empty()) return 0;
    StreamOpener open = [&files](const std::string& path, OpenMode mode) -> std::unique_ptr<Stream> {
        for (const auto& f : files)
            if (f.path == path && mode == OpenMode::Read) return std::make_unique<fuzz::MemoryStream>(f.bytes, 0, path);
        throw ImageError(ErrorKind::Host, "Cannot open file " + path);
    };
    try {
        auto source = openSectorSource("image.iso", open);
        const std::int64_t length = std::min(source->size(), kReadLimit);
        if (source->size() < 0) finding("negative image size");
        std::vector<unsigned char> whole(std::size_t(length) + 1);
        if (std::int64_t(source->readAt(0, whole.data(), whole.size())) != std::min(source->size(), length + 1))
            finding("a read came up short before the end of the image");

        // Small reads straddling sectors, through the stream, must give the same bytes.
        auto stream = sourceStream(*source);
        unsigned char piece[37];
        for (std::int64_t at = 0; at < length; at += 2048 - 11) {
            if (!stream->seek(at)) finding("seek refused");
            std::size_t want = std::size_t(std::min<std::int64_t>(sizeof piece, length - at));
            if (stream->read(piece, want) != want) finding("a stream read came up short");
            if (std::memcmp(piece, whole.data() + at, want) != 0) finding("two reads of the same bytes disagree");
        }
        ContainerInfo info = source->container();
        if (info.parts < 1 || info.parts > int(files.size())) finding("part count beyond the files given");
    } catch (const ImageError&) {
        // A refused container is what hostile input should get.
    }
    return 0;
}
