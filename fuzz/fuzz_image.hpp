// What the image fuzz targets share: how an input becomes an image file, and a
// private scratch folder for one fuzzing process.
//
// An input is one layout byte followed by an image from its Xbox volume
// descriptor on. The first 0x10000 bytes of an image hold nothing the reader
// looks at, so leaving them out keeps inputs (and every mutation of them) on the
// bytes that matter. Layout byte mod 5: 0 puts the descriptor at 0x10000, 1..4
// put it 0x10000 bytes into the game partition of a full-disc image at the
// matching probe offset. The space before is a hole of the sparse file, so a
// full-disc input costs no more than a plain one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace diskorra::fuzz {

struct ImageLayout {
    std::int64_t partitionOffset = 0;   // where sector 0 of the file system lies
    const std::uint8_t* body = nullptr; // bytes from the volume descriptor on
    std::size_t bodySize = 0;
};

ImageLayout layoutOf(const std::uint8_t* data, std::size_t size);

// One folder per process under $TMPDIR, removed at exit. The extraction target
// lies a few levels down so that a name escaping it lands where check() sees it.
class Workspace {
public:
    static Workspace& instance();

    // Writes the image file for an input and returns its path.
    const std::string& writeImage(const ImageLayout& layout);
    // An empty extraction target, created fresh.
    const std::string& freshTarget();
    // Aborts when anything but the image and the target's ancestors was created
    // outside the target; then empties the target.
    void checkAndClean();

    ~Workspace();

private:
    Workspace();
    std::string root_;
    std::string image_;
    std::string target_;
};

} // namespace diskorra::fuzz
