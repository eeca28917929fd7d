// POSIX file streams: a flock held on the stream's own open file description
// shares a read among readers and gives a write the file alone. A read-ahead buffer absorbs the codec's tiny reads;
// writes go straight to the file so a failure is seen by the write that caused it.
// A replacing stream (replacing_file_posix.cpp) writes a temporary file beside
// its target and renames it over the target on commit.
#include "host/file_stream.hpp"

#include "host/fs.hpp"
#include "host/posix_files.hpp"
#include "host/read_ahead.hpp"
#include "image/format.hpp"
#include "image/image_error.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace diskorra {
namespace {

using posix::Descriptor;

class PosixFileStream final : public posix::DescriptorStream {
public:
    PosixFileStream(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    ~PosixFileStream() override { ::close(fd_); }
    PosixFileStream(const PosixFileStream&) = delete;
    PosixFileStream& operator=(const PosixFileStream&) = delete;

    std::size_t read(void* buffer, std::size_t count) override {
        return readAhead_.read(static_cast<unsigned char*>(buffer), count, pos_,
                               [this](unsigned char* out, std::size_t n, std::int64_t at) -> std::size_t {
                                   for (;;) {
                                       const ssize_t got = ::pread(fd_, out, n, at);
                                       if (got < 0 && errno == EINTR) continue;
                                       if (got <= 0) {
                                           noteError(got);
                                           return 0;
                                       }
                                       return std::size_t(got);
                                   }
                               });
    }

    std::size_t write(const void* buffer, std::size_t count) override {
        readAhead_.drop();
        std::size_t done = writeAll(static_cast<const unsigned char*>(buffer), count, pos_);
        pos_ += std::int64_t(done);
        return done;
    }

    bool seek(std::int64_t position) override {
        if (position < 0) return false;
        readAhead_.seek(position, pos_);
        return true;
    }

    std::int64_t position() const override { return pos_; }

    std::int64_t size() const override {
        struct stat st {};
        return ::fstat(fd_, &st) == 0 ? std::int64_t(st.st_size) : 0;
    }

    std::uint8_t attributes() const override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return format::kAttrArchive;
        std::uint8_t attr = S_ISDIR(st.st_mode) ? format::kAttrDirectory : format::kAttrArchive;
        if (!(st.st_mode & S_IWUSR)) attr |= format::kAttrReadOnly;
        return attr;
    }

    std::optional<std::int64_t> modified() const override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return std::nullopt;
        return std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    }

    const std::string& path() const override { return path_; }
    int descriptor() const override { return fd_; }
    std::string lastError() const override { return lastError_; }

private:
    void noteError(ssize_t got) {
        if (got < 0) lastError_ = std::strerror(errno);
    }

    std::size_t writeAll(const unsigned char* data, std::size_t count, std::int64_t at) {
        std::size_t done = 0;
        while (done < count) {
            ssize_t put = ::pwrite(fd_, data + done, count - done, at + std::int64_t(done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                lastError_ = put < 0 ? std::strerror(errno) : "no bytes written";
                break;
            }
            done += std::size_t(put);
        }
        return done;
    }

    std::string path_;
    int fd_;
    std::int64_t pos_ = 0;
    ReadAhead readAhead_;
    std::string lastError_;
};

std::unique_ptr<Stream> openReplacing(const std::string& path, bool replace) {
    const std::string failure = "Cannot create file " + path;
    const std::string name = fs::baseName(path);
    if (name.empty() || name == "/" || name == "." || name == "..") throw ImageError(ErrorKind::Host, failure, "it names a directory");
    Descriptor dir(::open(fs::parentPath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) throw ImageError(ErrorKind::Host, failure, std::strerror(errno));

    // An existing file is locked as an open stream would lock it, so a file
    // held by another opener is not replaced under it.
    Descriptor held;
    struct stat st {};
    if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // A name the directory cannot hold fails here, not at the rename after all the work.
        if (errno != ENOENT) throw ImageError(ErrorKind::Host, failure, std::strerror(errno));
    } else {
        if (S_ISDIR(st.st_mode)) throw ImageError(ErrorKind::Host, failure, std::strerror(EISDIR));
        // Only a regular file is ever replaced: a device, FIFO or socket (or a
        // link to one) is part of the system, not an output of ours.
        const std::string kind = fs::nonFileKind(path);
        if (!kind.empty()) throw ImageError(ErrorKind::Host, failure, "it is " + kind + ", not a file");
        if (!S_ISLNK(st.st_mode) && !S_ISREG(st.st_mode)) throw ImageError(ErrorKind::Host, failure, "it is not a regular file");
        if (!replace) throw ImageError(ErrorKind::Refused, failure, "it exists, and is not to be replaced");
        if (S_ISREG(st.st_mode)) {
            held.reset(::openat(dir.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (held.get() < 0) throw ImageError(ErrorKind::Host, failure, std::strerror(errno));
            if (::flock(held.get(), LOCK_EX | LOCK_NB) != 0)
                throw ImageError(ErrorKind::Host, failure, errno == EWOULDBLOCK ? "it is in use" : std::strerror(errno));
        }
    }

    posix::ReplaceOptions options;
    options.replace = replace;
    options.heldTarget = std::move(held);
    return posix::createReplacing(path, std::move(dir), name, std::move(options));
}

} // namespace

std::unique_ptr<Stream> posix::fileStream(std::string path, int fd) {
    return std::make_unique<PosixFileStream>(std::move(path), fd);
}

std::optional<fs::FileId> openedFileId(const Stream& stream) {
    const auto* file = dynamic_cast<const posix::DescriptorStream*>(&stream);
    struct stat st {};
    if (!file || ::fstat(file->descriptor(), &st) != 0) return std::nullopt;
    return fs::FileId{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

std::unique_ptr<Stream> openFileStream(const std::string& path, OpenMode mode) {
    if (mode == OpenMode::Replace || mode == OpenMode::New) return openReplacing(path, mode == OpenMode::Replace);
    const std::string failure = "Cannot open file " + path;
    // Non-blocking so that opening a FIFO cannot hang; cleared once the file is known to be regular.
    const int flags = O_CLOEXEC | O_NONBLOCK | (mode == OpenMode::Read ? O_RDONLY : O_WRONLY);
    Descriptor file(::open(path.c_str(), flags));
    if (file.get() < 0) throw ImageError(ErrorKind::Host, failure, std::strerror(errno));
    struct stat st {};
    // Only regular files are streams; a FIFO would hang and a directory is not data.
    if (::fstat(file.get(), &st) != 0) throw ImageError(ErrorKind::Host, failure, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) throw ImageError(ErrorKind::Host, failure, S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file");
    // Readers share (two checks of one image, a mount and an extraction); a
    // writer has the file alone.
    if (::flock(file.get(), (mode == OpenMode::Read ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0)
        throw ImageError(ErrorKind::Host, failure, errno == EWOULDBLOCK ? "it is in use" : std::strerror(errno));
    ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    return posix::fileStream(path, file.release());
}

} // namespace diskorra
