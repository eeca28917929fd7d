// The mount verb: an image's tree shown read-only under a directory through
// FUSE, for as long as it stays mounted. Built only with libfuse3.
#include "cli/commands.hpp"
#include "cli/console_sink.hpp"
#include "extract/mount_tree.hpp"
#include "host/file_stream.hpp"
#include "host/fs.hpp"
#include "image/file_time.hpp"
#include "image/open_image.hpp"

#include <memory>

#ifdef DISKORRA_HAVE_FUSE
#define FUSE_USE_VERSION 35
#include <fuse.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace diskorra::cli {

namespace {

struct MountOptions {
    std::string image;
    std::string dir;
    bool foreground = false;
};

#ifdef DISKORRA_HAVE_FUSE

// What the file-system calls reach: the image, its tree, the reader and the time every node shows.
struct Mounted {
    MountTree& tree;
    CachedReader& reader;
    timespec time{};
};

Mounted& mounted() { return *static_cast<Mounted*>(fuse_get_context()->private_data); }

int getattrOp(const char* path, struct stat* st, fuse_file_info*) {
    const MountNode* node = mounted().tree.find(path);
    if (!node) return -ENOENT;
    std::memset(st, 0, sizeof *st);
    st->st_mode = node->directory ? (S_IFDIR | 0555) : (S_IFREG | 0444);
    st->st_nlink = node->directory ? 2 : 1;
    st->st_size = off_t(node->size);
    st->st_blocks = blkcnt_t((node->size + 511) / 512);
    st->st_uid = getuid();
    st->st_gid = getgid();
    st->st_atim = st->st_mtim = st->st_ctim = mounted().time;
    return 0;
}

int readdirOp(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
    const MountNode* node = mounted().tree.find(path);
    if (!node) return -ENOENT;
    if (!node->directory) return -ENOTDIR;
    fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags(0));
    fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags(0));
    for (const auto& [name, index] : node->children) fill(buffer, name.c_str(), nullptr, 0, fuse_fill_dir_flags(0));
    return 0;
}

int openOp(const char* path, fuse_file_info* fi) {
    const MountNode* node = mounted().tree.find(path);
    if (!node) return -ENOENT;
    if (node->directory) return -EISDIR;
    if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
    fi->keep_cache = 1; // an image never changes under the mount
    return 0;
}

int readOp(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info*) {
    const MountNode* node = mounted().tree.find(path);
    if (!node || node->directory || offset < 0) return -ENOENT;
    try {
        return int(mounted().reader.read(*node, std::uint64_t(offset), buffer, size));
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

void runMount(const CliContext& context, const MountOptions& options) {
    requireImageFile(options.image);
    if (!fs::directoryExists(options.dir)) throw CliError("No such directory to mount on: " + options.dir);
    WalkedImage image(options.image, fileStreamOpener());
    // The whole tree is read, and checked, before anything is mounted; until
    // then an interrupt stops the verb as it stops every other.
    ConsoleSink sink(context);
    MountTree tree(image.walk(), sink);
    CachedReader reader(*image.opened().stream);
    Mounted state{tree, reader};
    if (const auto time = file_time::toUnix(image.volume().fileTime)) {
        state.time.tv_sec = time_t(time->seconds);
        state.time.tv_nsec = long(time->nanoseconds);
    }

    fuse_operations ops{};
    ops.getattr = getattrOp;
    ops.readdir = readdirOp;
    ops.open = openOp;
    ops.read = readOp;
    FuseArgs args(fs::absolutePath(options.image));
    std::unique_ptr<fuse, void (*)(fuse*)> session(fuse_new(args.get(), &ops, sizeof ops, &state), fuse_destroy);
    if (!session) throw CliError("Cannot start FUSE for " + options.dir);
    // In the background the working directory becomes "/": a relative DIR
    // would then name another directory when the mount is taken down.
    const std::string dir = fs::absolutePath(options.dir);
    if (fuse_mount(session.get(), dir.c_str()) != 0)
        throw CliError("Cannot mount " + options.image + " on " + options.dir +
                       " (is /dev/fuse there, and fusermount3 installed?)");
    fuse_session* fs = fuse_get_session(session.get());
    // FUSE installs its handlers only over the default ones; its own end the loop and unmount.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
    if (fuse_set_signal_handlers(fs) != 0) {
        fuse_unmount(session.get());
        throw CliError("Cannot set up the signal handlers of the mount");
    }
    if (!options.foreground) {
        context.out.flush();
        context.err.flush();
        fuse_daemonize(0); // the parent leaves once the child runs; the mount is already there
    }
    // One thread: the image's stream and the block cache take one caller at a time.
    int result = fuse_loop(session.get());
    fuse_remove_signal_handlers(fs);
    fuse_unmount(session.get());
    if (result < 0) throw CliError("The mount of " + options.image + " on " + options.dir + " failed");
}

#else

void runMount(const CliContext&, const MountOptions&) {
#ifdef _WIN32
    throw CliError("mount is not built in: it needs FUSE, which Windows does not have");
#else
    throw CliError("mount is not built in: this diskorra-cli was built without libfuse3");
#endif
}

#endif

} // namespace

void setupMount(CLI::App& app, CliContext& context) {
    auto options = std::make_shared<MountOptions>();
    CLI::App* verb = app.add_subcommand(
        "mount", "Show an image's tree read-only under DIR (FUSE). Detaches once mounted unless -f is given; "
                 "unmount with `fusermount3 -u DIR`, or Ctrl-C when in the foreground");
    verb->add_option("IMAGE", options->image, "Image file to read")->required();
    verb->add_option("DIR", options->dir, "Existing directory to mount on")->required();
    verb->add_flag("-f,--foreground", options->foreground, "Stay in the foreground until unmounted or interrupted");
    verb->callback([&context, options] { runMount(context, *options); });
}

} // namespace diskorra::cli
