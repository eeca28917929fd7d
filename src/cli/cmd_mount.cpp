// The mount verb: an image's tree shown read-only under a directory for as
// long as it stays mounted (the host's mount server: FUSE, where built in).
#include "cli/commands.hpp"
#include "cli/console_sink.hpp"
#include "extract/mount_view.hpp"
#include "host/file_stream.hpp"
#include "host/fs.hpp"
#include "host/mount_server.hpp"
#include "image/file_time.hpp"
#include "image/open_image.hpp"

#include <memory>

namespace diskorra::cli {

namespace {

struct MountOptions {
    std::string image;
    std::string dir;
    bool foreground = false;
};

void runMount(const CliContext& context, const MountOptions& options) {
    if (const std::string why = host::whyMountUnavailable(); !why.empty())
        throw CliError("mount is not built in: " + why);
    requireImageFile(options.image);
    if (!fs::directoryExists(options.dir)) throw CliError("No such directory to mount on: " + options.dir);
    WalkedImage image(options.image, fileStreamOpener());
    // The whole tree is read, and checked, before anything is mounted; until
    // then an interrupt stops the verb as it stops every other.
    ConsoleSink sink(context);
    MountTree tree(image, sink);
    CachedReader reader(*image.opened().stream);
    MountView view(tree, reader);
    host::serveMount(view, {options.image, options.dir, file_time::toUnix(image.volume().fileTime),
                            options.foreground, [&context] {
                                context.out.flush();
                                context.err.flush();
                            }});
}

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
