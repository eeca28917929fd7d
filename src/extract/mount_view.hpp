// An image's tree and its reader as the host's mount server asks for them.
#pragma once

#include "extract/mount_tree.hpp"
#include "host/mount_server.hpp"

namespace diskorra {

class MountView : public host::MountedTree {
public:
    MountView(const MountTree& tree, CachedReader& reader) : tree_(tree), reader_(reader) {}

    std::optional<Node> find(std::string_view path) const override;
    void forEachName(std::string_view path, const std::function<void(const std::string&)>& each) const override;
    std::optional<std::size_t> read(std::string_view path, std::uint64_t offset, void* buffer, std::size_t n) override;

private:
    const MountTree& tree_;
    CachedReader& reader_;
};

} // namespace diskorra
