// The extraction target on POSIX: one descriptor per directory, every name
// resolved relative to its parent with O_NOFOLLOW.
#include "host/target_directory.hpp"

#include "host/fs.hpp"
#include "host/posix_files.hpp"
#include "image/image_error.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <utility>
#include <sys/stat.h>

namespace diskorra {

struct TargetDirectory::State {
    posix::Descriptor fd;
    std::string path;
    // What each name written here during this extraction became, to catch a
    // second name landing on the same directory or file.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> written; // (device, inode) -> name
    std::shared_ptr<const std::vector<fs::FileId>> keptOff; // files no name here may replace
    // Where the file system folds case, a second spelling of a name written
    // here is the same file, whatever inode numbers it reports.
    fs::FoldedNames folded;

    // Throws when name is one of the files kept off.
    void refuseKeptOff(const std::string& name) const {
        struct stat st {};
        if (!keptOff || ::fstatat(fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
        const fs::FileId id{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
        for (const fs::FileId& kept : *keptOff)
            if (kept == id)
                throw ImageError(ErrorKind::Refused, "Cannot extract \"" + name + "\" into " + path + ": it is the image being read");
    }

    // Throws when the file or directory st describes is what a name of this
    // directory already gave.
    void refuseWritten(const struct stat& st, const std::string& name) const {
        auto at = written.find(idOf(st));
        if (at == written.end()) return;
        if (at->second == name)
            throw ImageError(ErrorKind::Refused, "Cannot extract \"" + name + "\" twice into " + path + ": the image lists it twice");
        throw ImageError(ErrorKind::Refused, "Cannot extract both \"" + at->second + "\" and \"" + name + "\" into " + path +
                         ": they are the same file here");
    }
    void record(const struct stat& st, const std::string& name) { written.emplace(idOf(st), name); }

    static std::pair<std::uint64_t, std::uint64_t> idOf(const struct stat& st) {
        return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
    }
};

TargetDirectory::TargetDirectory(std::unique_ptr<State> state) : state_(std::move(state)) {}

namespace {

// Creates a temporary name with letters of both cases in dir and looks it up
// with their cases swapped: found, the file system folds case.
bool probeFoldsCase(int dir) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::string name = ".diskorra-Case-" + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".probe";
        posix::Descriptor file(::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file.get() < 0) {
            if (errno == EEXIST) continue;
            return false; // nothing can be written here anyway
        }
        std::string swapped = name;
        for (char& c : swapped)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
            else if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        struct stat st {};
        const bool folds = ::fstatat(dir, swapped.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        ::unlinkat(dir, name.c_str(), 0);
        return folds;
    }
    return false;
}

} // namespace

bool fs::directoryFoldsCase(const std::string& dir) {
    posix::Descriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.get() >= 0 && probeFoldsCase(fd.get());
}

TargetDirectory::TargetDirectory(const std::string& path, std::optional<bool> foldsCase)
    : state_(std::make_unique<State>()) {
    state_->path = path;
    state_->fd.reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (state_->fd.get() < 0) throw ImageError(ErrorKind::Host, "Cannot open directory " + path, std::strerror(errno));
    state_->folded.foldsCase = foldsCase ? *foldsCase : probeFoldsCase(state_->fd.get());
}

TargetDirectory::~TargetDirectory() = default;
TargetDirectory::TargetDirectory(TargetDirectory&&) noexcept = default;
TargetDirectory& TargetDirectory::operator=(TargetDirectory&&) noexcept = default;

const std::string& TargetDirectory::path() const { return state_->path; }

TargetDirectory TargetDirectory::enter(const std::string& name) {
    const int parent = state_->fd.get();
    auto child = std::make_unique<State>();
    child->path = fs::joinPath(state_->path, name);
    child->keptOff = state_->keptOff;
    child->folded.foldsCase = state_->folded.foldsCase;
    const std::string failure = "Cannot create directory " + child->path;
    state_->folded.refuse(name, state_->path);
    if (::mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST) throw ImageError(ErrorKind::Host, failure, std::strerror(errno));
    child->fd.reset(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (child->fd.get() < 0) {
        const int error = errno;
        struct stat st {};
        if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            throw ImageError(ErrorKind::Host, failure, "a symbolic link is in its place, and links in the target are not followed");
        throw ImageError(ErrorKind::Host, failure, error == ENOTDIR ? "a file is in its place" : std::strerror(error));
    }
    struct stat st {};
    if (::fstat(child->fd.get(), &st) != 0) throw ImageError(ErrorKind::Host, failure, std::strerror(errno));
    state_->refuseWritten(st, name);
    state_->record(st, name);
    return TargetDirectory(std::move(child));
}

void TargetDirectory::applyAttributes(std::uint8_t) {}

void TargetDirectory::keepOff(std::vector<fs::FileId> files) {
    state_->keptOff = std::make_shared<const std::vector<fs::FileId>>(std::move(files));
}

std::unique_ptr<Stream> TargetDirectory::createFile(const std::string& name, std::uint8_t attributes) {
    const std::string path = fs::joinPath(state_->path, name);
    state_->refuseKeptOff(name);
    state_->folded.refuse(name, state_->path);
    posix::Descriptor dir(::dup(state_->fd.get()));
    if (dir.get() < 0) throw ImageError(ErrorKind::Host, "Cannot create file " + path, std::strerror(errno));
    posix::ReplaceOptions options;
    // Each file is one of thousands; the page cache writes them out, as for any copy.
    options.syncToDisk = false;
    options.attributes = attributes;
    options.beforeRename = [state = state_.get(), name](int fileFd) {
        state->refuseKeptOff(name);
        struct stat st {};
        if (::fstatat(state->fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) state->refuseWritten(st, name);
        // The new file keeps its identity through the rename.
        if (::fstat(fileFd, &st) == 0) state->record(st, name);
    };
    return posix::createReplacing(path, std::move(dir), name, std::move(options));
}

} // namespace diskorra
