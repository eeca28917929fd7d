// Serving a read-only tree of files under a directory of the host for as long
// as it stays mounted: FUSE where the build has libfuse3, nothing elsewhere.
#pragma once

#include "image/file_time.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace diskorra::host {

// What a mount shows, asked by path ("/", "/a/b": names separated by '/').
// Called from one thread at a time.
class MountedTree {
public:
    struct Node {
        bool directory = false;
        std::uint64_t size = 0; // a file's bytes
    };
    virtual ~MountedTree() = default;
    // nullopt when there is no such node.
    virtual std::optional<Node> find(std::string_view path) const = 0;
    // Calls each with the name of every node in the directory at path.
    virtual void forEachName(std::string_view path, const std::function<void(const std::string&)>& each) const = 0;
    // Up to n bytes of the file at path from offset, fewer only at its end;
    // nullopt when there is no such file. Throws when the bytes cannot be had.
    virtual std::optional<std::size_t> read(std::string_view path, std::uint64_t offset, void* buffer,
                                            std::size_t n) = 0;
};

struct MountRequest {
    std::string source;                       // what is mounted, as the user named it
    std::string dir;                          // an existing directory, as the user named it
    std::optional<file_time::UnixTime> time;  // the time every node shows; the epoch when none
    bool foreground = false;                  // otherwise the program detaches once mounted
    std::function<void()> beforeDetaching;    // flushes what the program wrote so far
};

// Why this build cannot mount; "" when it can.
std::string whyMountUnavailable();

// Mounts tree read-only on the request's dir and serves it until it is
// unmounted or, in the foreground, interrupted (SIGINT, SIGTERM, SIGHUP
// unmount it). Throws ImageError when it cannot mount or the serving fails.
void serveMount(MountedTree& tree, const MountRequest& request);

} // namespace diskorra::host
