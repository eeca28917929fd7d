// Where an image is read from: the bytes of one logical image, whether it is a
// plain file, a split set of parts, or a decoded CCI or CSO container. The walk
// and the extractor read through this and never know which kind they have.
#pragma once

#include "image/stream.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace diskorra {

// The kinds of file an image is stored in; each has its record in
// container_kinds.hpp. A split set is no kind: any kind may be in parts.
enum class ContainerKind { Plain, Cci, Cso };

// Bytes of the image that lie as they are in one stored file: length bytes at
// offset of file. Copies can then go straight from that file.
struct StoredRun {
    Stream* file = nullptr; // nullptr: the bytes must be read (decoded) through readAt
    std::int64_t offset = 0;
    std::int64_t length = 0;
};

struct ContainerInfo {
    ContainerKind kind = ContainerKind::Plain;
    int parts = 1;                 // files the image is stored in (a plain image in several is a split set)
    std::int64_t storedSize = 0;   // bytes of those files together
};

class SectorSource {
public:
    virtual ~SectorSource() = default;
    // Bytes of the logical (decoded) image.
    virtual std::int64_t size() const = 0;
    // Reads up to n bytes at position into buffer; fewer only at the end of the
    // image. Throws ImageError for a failing read or a corrupt container; only
    // the sectors the range touches are read and decoded.
    virtual std::size_t readAt(std::int64_t position, void* buffer, std::size_t n) = 0;
    // The path the image was opened by, for messages.
    virtual const std::string& path() const = 0;
    virtual ContainerInfo container() const = 0;
    // The stream of a plain single-file image, which openImage hands readers to
    // read directly; nullptr otherwise (they read through sourceStream).
    virtual Stream* plainStream() { return nullptr; }
    // Where the image's bytes from position on (at most n of them) lie as they
    // are in one stored file, as far as they go on doing so; a run without a
    // file when the bytes at position are stored otherwise (compressed) or
    // position is outside the image.
    virtual StoredRun storedRun(std::int64_t position, std::int64_t n) {
        (void)position, (void)n;
        return {};
    }
};

// Opens path as an image of whatever kind its content says (magic bytes, never
// the extension alone): a CCI or CSO container, a split set (any part of
// NAME.1.iso, NAME.2.iso, ..., or NAME.iso when only the parts exist), or a
// plain file. Throws ImageError ("Cannot open file %s", or "Corrupt image %s: ...").
std::unique_ptr<SectorSource> openSectorSource(const std::string& path, const StreamOpener& open);

// A read-only Stream over a source, so that the codec and the walk read any kind
// alike. Unlike a file stream, its reads throw the source's ImageError (a failing
// part, a corrupt record); they come up short only at the image's end. The
// source must outlive the stream.
std::unique_ptr<Stream> sourceStream(SectorSource& source);

} // namespace diskorra
