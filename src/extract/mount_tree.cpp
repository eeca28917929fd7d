/*
 * Builds a tree of names in one walk, then serves file bytes by their position in the image.
 * Builder fills the nodes while the constructor walks, find turns a path into a node, and
 * CachedReader::read maps an offset in that node to image blocks, which block takes from its cache
 * or from the stream. Nodes refer to their children by index, since a pointer into the vector
 * would not survive its growth.
 */
#include "extract/mount_tree.hpp"

#include "image/image_error.hpp"

#include <algorithm>
#include <cstring>

namespace diskorra {

// The walk refuses a table that lists one name twice, so every name it gives
// is new in its directory.
class MountTree::Builder final : public ImageVisitor {
public:
    // Node 0, the root, must already be in nodes, as the constructor ensures; each later node goes
    // under the directory at the back of open_.
    Builder(std::vector<MountNode>& nodes, ReportSink& sink) : nodes_(nodes), sink_(sink) { open_.push_back(0); }

    void onEntry(const WalkEntry&) override { checkCancelled(sink_); }
    void onFile(const WalkEntry& e) override {
        MountNode file;
        file.name = e.hostName;
        file.size = e.record.FileSize;
        file.dataPosition = e.dataPosition;
        add(std::move(file));
    }
    bool enterDirectory(const WalkEntry& e) override {
        MountNode dir;
        dir.name = e.hostName;
        dir.directory = true;
        open_.push_back(add(std::move(dir)));
        return true;
    }
    void leaveDirectory(const WalkEntry&) override { open_.pop_back(); }

private:
    // Adds node to the directory being walked; returns its index.
    std::size_t add(MountNode node) {
        const std::size_t index = nodes_.size();
        // The name is copied as the key before node is moved from on the next line.
        nodes_[open_.back()].children.emplace(node.name, index);
        nodes_.push_back(std::move(node));
        return index;
    }

    std::vector<MountNode>& nodes_;
    ReportSink& sink_;
    std::vector<std::size_t> open_; // node of each directory being walked, the root first
};

MountTree::MountTree(WalkedImage& image, ReportSink& sink) {
    ImageWalk& walk = image.newWalk();
    MountNode root;
    root.directory = true;
    nodes_.push_back(std::move(root));
    Builder builder(nodes_, sink);
    walk.refuseDuplicateNames();
    walk.run(builder);
}

const MountNode* MountTree::find(std::string_view path) const {
    const MountNode* at = &nodes_.front();
    std::size_t start = 0;
    while (start < path.size()) {
        // Empty names are skipped, so "", "/" and "//" all give the root, and "/a//b/" is "/a/b".
        // Names must match byte for byte.
        std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) {
            if (!at->directory) return nullptr;
            auto child = at->children.find(std::string(path.substr(start, end - start)));
            if (child == at->children.end()) return nullptr;
            at = &nodes_[child->second];
        }
        start = end + 1;
    }
    return at;
}

CachedReader::CachedReader(Stream& image, std::size_t blockSize, std::size_t blocks)
    : image_(image), blockSize_(blockSize), capacity_(std::max<std::size_t>(blocks, 1)) {}

// The reference returned holds until a later call evicts the block, so read copies out of it
// before asking for the next.
const std::vector<unsigned char>& CachedReader::block(std::int64_t index) {
    if (auto hit = cache_.find(index); hit != cache_.end()) {
        // Splicing keeps the list iterator valid, so place needs no update.
        recent_.splice(recent_.begin(), recent_, hit->second.place);
        return hit->second.bytes;
    }
    std::vector<unsigned char> bytes(blockSize_);
    const std::int64_t start = index * std::int64_t(blockSize_);
    std::size_t got = image_.seek(start) ? image_.read(bytes.data(), bytes.size()) : 0;
    ++blockReads_;
    // Short only at the end of the image; what a file needs of it was checked by the walk.
    if (got < bytes.size() && start + std::int64_t(got) < image_.size()) {
        std::string why = image_.lastError();
        throw ImageError(ErrorKind::Host, "Cannot read image " + image_.path() + (why.empty() ? "" : ": " + why));
    }
    bytes.resize(got);
    // Room is made only after the read succeeded, so a throw above leaves the cached blocks as
    // they were. recent_ and cache_ hold the same indexes, and a capacity of at least 1 means
    // there is a last one to drop.
    if (cache_.size() >= capacity_) {
        cache_.erase(recent_.back());
        recent_.pop_back();
    }
    recent_.push_front(index);
    return cache_.emplace(index, Cached{std::move(bytes), recent_.begin()}).first->second.bytes;
}

std::size_t CachedReader::read(const MountNode& file, std::uint64_t offset, void* buffer, std::size_t n) {
    // Also keeps file.size - offset below from wrapping round.
    if (offset >= file.size) return 0;
    n = std::size_t(std::min<std::uint64_t>(n, file.size - offset));
    auto* out = static_cast<unsigned char*>(buffer);
    for (std::size_t done = 0; done < n;) {
        // With 65536-byte blocks, dataPosition 100000 and offset 40000, at is 140000: block 2,
        // which starts at 131072, and byte 8928 within it, so this pass takes at most 56608 bytes.
        const std::int64_t at = file.dataPosition + std::int64_t(offset + done);
        const std::vector<unsigned char>& bytes = block(at / std::int64_t(blockSize_));
        const std::size_t within = std::size_t(at % std::int64_t(blockSize_));
        if (within >= bytes.size()) throw ImageError(ErrorKind::Corrupt, "Cannot read image " + image_.path() + ": it ends inside a file's data");
        const std::size_t take = std::min(n - done, bytes.size() - within);
        std::memcpy(out + done, bytes.data() + within, take);
        done += take;
    }
    return n;
}

} // namespace diskorra
