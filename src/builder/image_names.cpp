// The image form of host names.
#include "builder/image_names.hpp"

#include "host/fs.hpp"
#include "image/image_error.hpp"

namespace diskorra {

std::string imageNameFor(const std::string& hostName, const std::string& path) {
    auto name = fs::imageNameFromHost(hostName);
    if (!name) throw ImageError(ErrorKind::Refused, "Cannot add " + path + ": its name has no Windows-1252 form");
    if (name->size() > kMaxImageNameBytes)
        throw ImageError(ErrorKind::Refused, "Cannot add " + path + ": its name is longer than 255 bytes");
    // Image paths are separated by '\' and ':' names a drive, so such a name could never be looked up.
    if (name->find_first_of("\\:") != std::string::npos)
        throw ImageError(ErrorKind::Refused, "Cannot add " + path + ": its name holds '\\' or ':', which image paths reserve");
    return *name;
}

} // namespace diskorra
