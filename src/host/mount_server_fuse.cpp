// The mount served through libfuse3: one thread, read-only, every node owned
// by the user who mounted it.
#include "host/mount_server.hpp"

#include "host/fs.hpp"
#include "image/image_error.hpp"

#define FUSE_USE_VERSION 35
#include <fuse.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace diskorra::host {
namespace {

// What the file-system calls reach: the tree and the time every node shows.
struct Served {
    MountedTree& tree;
    timespec time{};
};

Served& served() { return *static_cast<Served*>(fuse_get_context()->private_data); }

int getattrOp(const char* path, struct stat* st, fuse_file_info*) {
    const auto node = served().tree.find(path);
    if (!node) return -ENOENT;
    std::memset(st, 0, sizeof *st);
    st->st_mode = node->directory ? (S_IFDIR | 0555) : (S_IFREG | 0444);
    st->st_nlink = node->directory ? 2 : 1;
    st->st_size = off_t(node->size);
    st->st_blocks = blkcnt_t((node->size + 511) / 512);
    st->st_uid = getuid();
    st->st_gid = getgid();
    st->st_atim = st->st_mtim = st->st_ctim = served().time;
    return 0;
}

int readdirOp(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
    const auto node = served().tree.find(path);
    if (!node) return -ENOENT;
    if (!node->directory) return -ENOTDIR;
    fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags(0));
    fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags(0));
    served().tree.forEachName(path, [&](const std::string& name) {
        fill(buffer, name.c_str(), nullptr, 0, fuse_fill_dir_flags(0));
    });
    return 0;
}

int openOp(const char* path, fuse_file_info* fi) {
    const auto node = served().tree.find(path);
    if (!node) return -ENOENT;
    if (node->directory) return -EISDIR;
    if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
    fi->keep_cache = 1; // what is served never changes under the mount
    return 0;
}

int readOp(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info*) {
    if (offset < 0) return -ENOENT;
    try {
        const auto got = served().tree.read(path, std::uint64_t(offset), buffer, size);
        return got ? int(*got) : -ENOENT;
    } catch (const std::exception&) {
        return -EIO;
    }
}

// Arguments as FUSE's own parser takes them: the program name and the mount options.
class FuseArgs {
public:
    explicit FuseArgs(const std::string& fsname) {
        for (const std::string& a : {std::string("diskorra-cli"), std::string("-o"), "ro,fsname=" + escaped(fsname) + ",subtype=diskorra"})
            fuse_opt_add_arg(&args_, a.c_str());
    }
    ~FuseArgs() { fuse_opt_free_args(&args_); }
    FuseArgs(const FuseArgs&) = delete;
    FuseArgs& operator=(const FuseArgs&) = delete;
    fuse_args* get() { return &args_; }

private:
    // A comma or backslash in an option value needs a backslash before it.
    static std::string escaped(const std::string& text) {
        std::string out;
        for (char c : text) {
            if (c == ',' || c == '\\') out += '\\';
            out += c;
        }
        return out;
    }
    fuse_args args_ = FUSE_ARGS_INIT(0, nullptr);
};

} // namespace

std::string whyMountUnavailable() { return {}; }

void serveMount(MountedTree& tree, const MountRequest& request) {
    Served state{tree};
    if (request.time) {
        state.time.tv_sec = time_t(request.time->seconds);
        state.time.tv_nsec = long(request.time->nanoseconds);
    }
    fuse_operations ops{};
    ops.getattr = getattrOp;
    ops.readdir = readdirOp;
    ops.open = openOp;
    ops.read = readOp;
    FuseArgs args(fs::absolutePath(request.source));
    std::unique_ptr<fuse, void (*)(fuse*)> session(fuse_new(args.get(), &ops, sizeof ops, &state), fuse_destroy);
    if (!session) throw ImageError(ErrorKind::Host, "Cannot start FUSE for " + request.dir);
    // In the background the working directory becomes "/": a relative dir
    // would then name another directory when the mount is taken down.
    const std::string dir = fs::absolutePath(request.dir);
    if (fuse_mount(session.get(), dir.c_str()) != 0)
        throw ImageError(ErrorKind::Host, "Cannot mount " + request.source + " on " + request.dir +
                         " (is /dev/fuse there, and fusermount3 installed?)");
    fuse_session* fs = fuse_get_session(session.get());
    // FUSE installs its handlers only over the default ones; its own end the loop and unmount.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
    if (fuse_set_signal_handlers(fs) != 0) {
        fuse_unmount(session.get());
        throw ImageError(ErrorKind::Host, "Cannot set up the signal handlers of the mount");
    }
    if (!request.foreground) {
        if (request.beforeDetaching) request.beforeDetaching();
        fuse_daemonize(0); // the parent leaves once the child runs; the mount is already there
    }
    // One thread: the tree takes one caller at a time.
    const int result = fuse_loop(session.get());
    fuse_remove_signal_handlers(fs);
    fuse_unmount(session.get());
    if (result < 0) throw ImageError(ErrorKind::Host, "The mount of " + request.source + " on " + request.dir + " failed");
}

} // namespace diskorra::host
