// The host as the source of a build's data.
#include "builder/data_source.hpp"

#include "host/fs.hpp"
#include "image/format.hpp"

namespace diskorra {

std::unique_ptr<Stream> HostDataSource::openFile(const tFILE& file) { return open_(file.Path, OpenMode::Read); }

// A file whose attributes cannot be read has vanished or become unreadable,
// which opening it for its data then reports with its name.
std::uint8_t HostDataSource::fileAttributes(const tFILE& file) {
    return fs::getAttributes(file.Path).value_or(format::kAttrArchive);
}

std::uint8_t HostDataSource::directoryAttributes(const tFILE& dir) {
    return fs::getAttributes(dir.Path).value_or(format::kAttrDirectory) | format::kAttrDirectory;
}

} // namespace diskorra
