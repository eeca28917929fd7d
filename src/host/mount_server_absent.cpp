// A build without FUSE: nothing can be mounted, and the reason says why.
#include "host/mount_server.hpp"

#include "image/image_error.hpp"

namespace diskorra::host {

std::string whyMountUnavailable() {
#ifdef _WIN32
    return "it needs FUSE, which Windows does not have";
#else
    return "this diskorra-cli was built without libfuse3";
#endif
}

void serveMount(MountedTree&, const MountRequest&) { throw ImageError(ErrorKind::Unsupported, "Cannot mount", whyMountUnavailable()); }

} // namespace diskorra::host
