// The host as the source of a build's data.
#include "builder/data_source.hpp"

#include "host/fs.hpp"
#include "image/format.hpp"

namespace diskorra {

std::unique_ptr<Stream> HostDataSource::openFile(const tFILE& file) { return open_(file.Path, OpenMode::Read); }

std::uint8_t HostDataSource::directoryAttributes(const tFILE& dir) {
    return fs::getAttributes(dir.Path).value_or(format::kAttrDirectory) | format::kAttrDirectory;
}

} // namespace diskorra
