// A new file that replaces its target only when complete: written under a
// temporary name in the target's directory, renamed over the target on commit
// (which replaces a link itself, never what it points to), removed otherwise.
// A stream that may not replace moves into place with RENAME_NOREPLACE, or by
// a link and an unlink where the file system lacks it.
#include "host/posix_files.hpp"

#include "host/fs.hpp"
#include "host/set_files.hpp"
#include "image/format.hpp"
#include "image/image_error.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace diskorra::posix {

std::string temporaryName(const std::string& targetName);

namespace {

class ReplacingStream final : public DescriptorStream {
public:
    ReplacingStream(std::unique_ptr<Stream> file, int fd, Descriptor dir, std::string tempName, std::string name,
                    ReplaceOptions options)
        : file_(std::move(file)), fd_(fd), dir_(std::move(dir)), tempName_(std::move(tempName)),
          pendingPath_(fs::joinPath(fs::parentPath(file_->path()), tempName_)), name_(std::move(name)),
          keptName_(tempName_ + ".old"), options_(std::move(options)) {}
    ~ReplacingStream() override {
        // An old file still kept aside here is one restore could not put back: it stays for the user.
        if (!committed_ && !tempName_.empty()) ::unlinkat(dir_.get(), tempName_.c_str(), 0);
    }
    ReplacingStream(const ReplacingStream&) = delete;
    ReplacingStream& operator=(const ReplacingStream&) = delete;

    std::size_t read(void* buffer, std::size_t count) override { return file_->read(buffer, count); }
    std::size_t write(const void* buffer, std::size_t count) override { return file_->write(buffer, count); }
    bool seek(std::int64_t position) override { return file_->seek(position); }
    std::int64_t position() const override { return file_->position(); }
    std::int64_t size() const override { return file_->size(); }
    std::uint8_t attributes() const override { return file_->attributes(); }
    const std::string& path() const override { return file_->path(); }
    std::string lastError() const override { return file_->lastError(); }
    std::optional<std::int64_t> modified() const override { return file_->modified(); }
    std::string pendingPath() const override { return pendingPath_; }
    std::string keptPath() const override { return fs::joinPath(fs::parentPath(path()), keptName_); }
    int descriptor() const override { return fd_; }

    void commit() override { rename(false); }

    // The old file, if any, stays as a hidden hard link (or, where the file
    // system has none, under a hidden name) until dropOld or restore.
    void publish() override { rename(true); }

    void restore() override {
        if (!committed_) return;
        if (!oldName_.empty()) {
            if (::renameat(dir_.get(), oldName_.c_str(), dir_.get(), name_.c_str()) != 0)
                throw ImageError(ErrorKind::Host, "Cannot put back the old file " + path() + " (it is kept as " + oldName_ + ")",
                                 std::strerror(errno));
            oldName_.clear();
        } else if (::unlinkat(dir_.get(), name_.c_str(), 0) != 0) {
            throw ImageError(ErrorKind::Host, "Cannot remove the new file " + path(), std::strerror(errno));
        }
        committed_ = false;
        tempName_.clear(); // the new file is gone: nothing left to remove
        if (options_.syncToDisk) ::fsync(dir_.get());
    }

    void dropOld() override {
        if (oldName_.empty()) return;
        if (::unlinkat(dir_.get(), oldName_.c_str(), 0) != 0 && errno != ENOENT)
            throw ImageError(ErrorKind::Host, "Cannot remove the old file kept as " + keptPath(), std::strerror(errno));
        oldName_.clear();
    }

private:
    void rename(bool keepOldFile) {
        if (committed_) return;
        if (options_.syncToDisk && ::fsync(fd_) != 0)
            throw ImageError(ErrorKind::Host, "Cannot write to file " + path() + ": " + std::strerror(errno));
        if (options_.attributes) applyAttributes(*options_.attributes);
        if (options_.beforeRename) options_.beforeRename(fd_);
        if (keepOldFile) keepOld();
        if (const int error = moveIntoPlace(); error != 0) {
            putOldBack();
            throw ImageError(ErrorKind::Host, "Cannot create file " + path(), error == EEXIST ? "it appeared while the image was written, "
                                                                               "and is left as it is"
                                                                             : std::strerror(error));
        }
        committed_ = true;
        // The rename reaches the disk with the directory.
        if (options_.syncToDisk) ::fsync(dir_.get());
    }

    // The read-only bit removes every write permission; without it the owner may write.
    void applyAttributes(std::uint8_t attributes) {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return;
        mode_t mode = st.st_mode & 07777;
        if (attributes & format::kAttrReadOnly) mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
        else mode |= S_IWUSR;
        if (mode != (st.st_mode & 07777) && ::fchmod(fd_, mode) != 0)
            throw ImageError(ErrorKind::Host, "Cannot set the attributes of file " + path(), std::strerror(errno));
    }

    // The temporary file renamed to name_; 0, or the errno of the failure
    // (EEXIST when it may not replace and a file is there).
    int moveIntoPlace() {
        if (options_.replace)
            return ::renameat(dir_.get(), tempName_.c_str(), dir_.get(), name_.c_str()) == 0 ? 0 : errno;
        const int failure = renameNoReplace(dir_.get(), tempName_.c_str(), name_.c_str());
        if (failure != EINVAL && failure != ENOSYS && failure != ENOTSUP) return failure;
        // A file system without RENAME_NOREPLACE: a new link fails where a file is.
        if (::linkat(dir_.get(), tempName_.c_str(), dir_.get(), name_.c_str(), 0) == 0) {
            ::unlinkat(dir_.get(), tempName_.c_str(), 0);
            return 0;
        }
        if (errno == EEXIST || (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP)) return errno;
        // Nor links (FAT): checked just before the rename, the best left.
        struct stat st {};
        if (::fstatat(dir_.get(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
        return ::renameat(dir_.get(), tempName_.c_str(), dir_.get(), name_.c_str()) == 0 ? 0 : errno;
    }

    // Keeps the file at name_ under its hidden name, as a second link where
    // the file system allows, else by moving it there.
    void keepOld() {
        struct stat st {};
        if (::fstatat(dir_.get(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return; // nothing to keep
        if (::linkat(dir_.get(), name_.c_str(), dir_.get(), keptName_.c_str(), 0) == 0) {
            oldName_ = keptName_;
            linked_ = true;
            return;
        }
        if (errno == EEXIST || ::renameat(dir_.get(), name_.c_str(), dir_.get(), keptName_.c_str()) != 0)
            throw ImageError(ErrorKind::Host, "Cannot create file " + path(), std::strerror(errno));
        oldName_ = keptName_;
        linked_ = false;
    }

    // After a failed rename: a moved old file goes back to its name; a second link is just removed.
    void putOldBack() {
        if (oldName_.empty()) return;
        if (linked_) ::unlinkat(dir_.get(), oldName_.c_str(), 0);
        else ::renameat(dir_.get(), oldName_.c_str(), dir_.get(), name_.c_str());
        oldName_.clear();
    }

    std::unique_ptr<Stream> file_;
    int fd_; // file_'s descriptor, for fsync and fchmod
    Descriptor dir_;
    std::string tempName_;
    std::string pendingPath_; // the temporary file as a path, kept for the set's journal
    std::string name_;
    std::string keptName_; // where publish keeps an old file
    ReplaceOptions options_;
    bool committed_ = false;
    std::string oldName_; // the old file, kept until dropOld or restore
    bool linked_ = false; // oldName_ is a second link, not the old file moved
};

} // namespace

// A hidden name no other file in the directory has, short enough whatever the
// length of the target's name.
std::string temporaryName(const std::string& targetName) {
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    constexpr std::size_t kKeep = 200; // of the 255 bytes a name may have, leaving room for the rest
    std::string name = "." + targetName.substr(0, kKeep) + ".";
    unsigned value = seed ^ (unsigned(::getpid()) << 16) ^ (counter++ * 2654435761u);
    for (int i = 0; i < 8; ++i, value /= 36) name += "0123456789abcdefghijklmnopqrstuvwxyz"[value % 36];
    return name + ".part";
}

std::unique_ptr<Stream> createReplacing(const std::string& displayPath, Descriptor dir, const std::string& name,
                                        ReplaceOptions options) {
    const std::string failure = "Cannot create file " + displayPath;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = temporaryName(name);
        int fd = ::openat(dir.get(), temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) throw ImageError(ErrorKind::Host, failure, std::strerror(errno));
        ::flock(fd, LOCK_EX | LOCK_NB); // new and known to no one: only a file system without locks refuses
        std::unique_ptr<Stream> file = fileStream(displayPath, fd);
        return std::make_unique<ReplacingStream>(std::move(file), fd, std::move(dir), std::move(temp), name,
                                                 std::move(options));
    }
    throw ImageError(ErrorKind::Host, failure, "no free temporary name beside it");
}

} // namespace diskorra::posix

namespace diskorra::host {

std::string moveReplacing(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? "" : std::strerror(errno);
}

std::string removeFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0 || errno == ENOENT ? "" : std::strerror(errno);
}

void syncDirectory(const std::string& dir) {
    posix::Descriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

std::string keptAsideName(const std::string& name) { return posix::temporaryName(name) + ".old"; }

std::optional<std::string> abandonedFileTarget(const std::string& entry) {
    std::string name = entry;
    if (name.ends_with(".old")) name.resize(name.size() - 4);
    constexpr std::size_t kTail = 1 + 8 + 5; // ".xxxxxxxx.part"
    if (!name.starts_with(".") || !name.ends_with(".part") || name.size() < 1 + 1 + kTail) return std::nullopt;
    if (name[name.size() - kTail] != '.') return std::nullopt;
    return name.substr(1, name.size() - 1 - kTail);
}

bool removeIfAbandoned(const std::string& path) {
    posix::Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) return false;
    struct stat st {};
    // A temporary file is locked by the run writing it, a kept old file by the run replacing it.
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    return ::unlink(path.c_str()) == 0;
}

} // namespace diskorra::host
