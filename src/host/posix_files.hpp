// POSIX pieces the host layer shares between its file streams and the
// extraction target: an owned descriptor, the plain file stream, and a stream
// that writes a new file under a temporary name and renames it over its
// target only on commit.
#pragma once

#include "host/data_map.hpp"
#include "image/stream.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <unistd.h>

namespace diskorra::posix {

// A file descriptor closed on every path.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        reset(other.release());
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// A stream over one open host file, saying which, so that data can be copied
// between two such files inside the kernel.
class DescriptorStream : public Stream {
public:
    virtual int descriptor() const = 0;
    // Where the file has holes, kept for copies out of it.
    DataMap& dataMap() const { return dataMap_; }

private:
    mutable DataMap dataMap_;
};

// Renames from to to, both in the directory dir, unless something is at to:
// 0, or the errno of the failure (EEXIST when something is there; EINVAL,
// ENOSYS or ENOTSUP where the file system cannot rename so).
int renameNoReplace(int dir, const char* from, const char* to);

// A stream over the open regular file fd, which it takes; path is for messages.
std::unique_ptr<Stream> fileStream(std::string path, int fd);

struct ReplaceOptions {
    bool replace = true;                    // false: the rename never replaces a file that appeared meanwhile
    bool syncToDisk = true;                 // fsync the file, and the directory after the rename
    std::optional<std::uint8_t> attributes; // applied through the open file just before the rename
    std::function<void(int fileFd)> beforeRename; // last check before the old file goes; throws to refuse
    Descriptor heldTarget;                  // the old file, locked until the stream is gone
};

// A new file created exclusively, without following links, under a temporary
// name in dir; commit renames it over name, destruction without commit
// removes it. Failures say "Cannot create file <displayPath>" with the reason.
std::unique_ptr<Stream> createReplacing(const std::string& displayPath, Descriptor dir, const std::string& name,
                                        ReplaceOptions options);

} // namespace diskorra::posix
