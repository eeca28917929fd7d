// Where a written image takes each file's data and each entry's attribute
// byte from: the host's files for a build, an image's files for a conversion.
#pragma once

#include "builder/layers.hpp"
#include "image/stream.hpp"

#include <cstdint>
#include <memory>

namespace diskorra {

class DataSource {
public:
    virtual ~DataSource() = default;
    // The data of a file entry, read from its start; size() is the file's
    // length now. Throws ImageError naming the file.
    virtual std::unique_ptr<Stream> openFile(const tFILE& file) = 0;
    // The attribute bytes of a file entry and of a directory entry, as the
    // plan records them before any data is written.
    virtual std::uint8_t fileAttributes(const tFILE& file) = 0;
    virtual std::uint8_t directoryAttributes(const tFILE& dir) = 0;
};

// The host's files and directories, by their paths.
class HostDataSource : public DataSource {
public:
    explicit HostDataSource(const StreamOpener& open) : open_(open) {}
    std::unique_ptr<Stream> openFile(const tFILE& file) override;
    std::uint8_t fileAttributes(const tFILE& file) override;
    std::uint8_t directoryAttributes(const tFILE& dir) override;

private:
    const StreamOpener& open_;
};

} // namespace diskorra
