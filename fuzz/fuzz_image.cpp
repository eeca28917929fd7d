// Image layout of fuzz inputs and the scratch folder of the image targets.
#include "fuzz_image.hpp"

#include "image/format.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

namespace diskorra::fuzz {

namespace stdfs = std::filesystem;

// Turns an input into a sparse image on disk and keeps the scratch folder extraction runs in. The
// layout only borrows the input buffer, so writeImage must run while that buffer lives; an empty
// input leaves a null body and size 0. Each round then goes writeImage, freshTarget, extraction,
// checkAndClean.
ImageLayout layoutOf(const std::uint8_t* data, std::size_t size) {
    ImageLayout layout;
    if (size == 0) return layout;
    constexpr std::size_t kLayouts = 1 + std::size(format::kGamePartitionOffsets);
    // With five layouts, a first byte of 7 gives choice 2, hence kGamePartitionOffsets[1].
    std::size_t choice = data[0] % kLayouts;
    layout.partitionOffset = choice == 0 ? 0 : format::kGamePartitionOffsets[choice - 1];
    layout.body = data + 1;
    layout.bodySize = size - 1;
    return layout;
}

Workspace& Workspace::instance() {
    // Built on the first call and destroyed at normal exit; abort skips the destructor, so the
    // folder stays behind after a finding.
    static Workspace workspace;
    return workspace;
}

Workspace::Workspace() {
    std::string pattern = (stdfs::temp_directory_path() / "diskorra-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    root_ = pattern;
    image_ = root_ + "/image.iso";
    target_ = root_ + "/a/b/c/out";
    stdfs::create_directories(target_);
}

Workspace::~Workspace() {
    std::error_code ec;
    stdfs::remove_all(root_, ec);
}

const std::string& Workspace::writeImage(const ImageLayout& layout) {
    int fd = ::open(image_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror("open image");
        std::abort();
    }
    std::int64_t at = layout.partitionOffset + format::kVolumeDescriptorOffset;
    // Extending the emptied file makes the hole; with no body the image simply ends at the
    // descriptor's offset.
    bool ok = ::ftruncate(fd, at) == 0;
    if (ok && layout.bodySize > 0)
        ok = ::pwrite(fd, layout.body, layout.bodySize, at) == static_cast<ssize_t>(layout.bodySize);
    ::close(fd);
    if (!ok) {
        std::perror("write image");
        std::abort();
    }
    return image_;
}

const std::string& Workspace::freshTarget() {
    // checkAndClean removes the target itself, so it is made again here; leftovers of a skipped
    // clean would remain.
    stdfs::create_directories(target_);
    return target_;
}

void Workspace::checkAndClean() {
    // Every folder from the root down to the target may hold only the next one
    // (and the root the image too): anything else escaped the target.
    const std::string levels[][2] = {{root_, "a"}, {root_ + "/a", "b"}, {root_ + "/a/b", "c"}, {root_ + "/a/b/c", "out"}};
    for (const auto& [dir, allowed] : levels) {
        for (const auto& entry : stdfs::directory_iterator(dir)) {
            std::string name = entry.path().filename().string();
            if (name == allowed || (dir == root_ && name == "image.iso")) continue;
            std::fprintf(stderr, "extraction created %s outside its target\n", entry.path().c_str());
            std::abort();
        }
    }
    // Extracted files may be read-only; give access back before removing them.
    std::error_code ec;
    // Symlinks are skipped because permissions follows them and would change a file outside the
    // target.
    for (auto it = stdfs::recursive_directory_iterator(target_, ec); !ec && it != stdfs::recursive_directory_iterator();
         it.increment(ec))
        if (!it->is_symlink()) stdfs::permissions(it->path(), stdfs::perms::owner_all, stdfs::perm_options::add, ec);
    stdfs::remove_all(target_, ec);
    if (ec) {
        std::fprintf(stderr, "cannot clean %s: %s\n", target_.c_str(), ec.message().c_str());
        std::abort();
    }
}

} // namespace diskorra::fuzz
