/*
 * Answers the host's questions about paths from the tree and its reads from the cached reader,
 * looking the path up afresh on each call.
 */
#include "extract/mount_view.hpp"

namespace diskorra {

std::optional<MountView::Node> MountView::find(std::string_view path) const {
    const MountNode* node = tree_.find(path);
    if (!node) return std::nullopt;
    return Node{node->directory, node->size};
}

void MountView::forEachName(std::string_view path, const std::function<void(const std::string&)>& each) const {
    if (const MountNode* node = tree_.find(path))
        for (const auto& [name, index] : node->children) each(name);
}

std::optional<std::size_t> MountView::read(std::string_view path, std::uint64_t offset, void* buffer, std::size_t n) {
    const MountNode* node = tree_.find(path);
    // No value means there is no such file; a read at or past the end of one gives 0 instead.
    if (!node || node->directory) return std::nullopt;
    return reader_.read(*node, offset, buffer, n);
}

} // namespace diskorra
