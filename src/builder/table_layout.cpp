// Placement and links of the entries of one directory table.
#include "builder/table_layout.hpp"

#include "image/format.hpp"
#include "image/records.hpp"

#include <algorithm>

namespace diskorra {
namespace {

std::int64_t roundUp(std::int64_t n, std::int64_t multiple) { return (n + multiple - 1) / multiple * multiple; }

void planChain(const std::vector<std::size_t>& nameBytes, TablePlan& plan) {
    std::int64_t at = 0;
    for (std::size_t i = 0; i < nameBytes.size(); ++i) {
        plan.writeOrder.push_back(i);
        plan.offset[i] = at;
        at += entryRecordSize(nameBytes[i]);
    }
    for (std::size_t i = 0; i + 1 < nameBytes.size(); ++i) plan.right[i] = std::uint32_t(plan.offset[i + 1] / 4);
    plan.size = std::uint32_t(at);
    plan.stored = roundUp(at, format::kSectorSize);
}

constexpr std::size_t kNone = std::size_t(-1);

// Pre-order of the balanced tree over sorted entries [lo, hi): the middle
// entry, then the tree of the lower half, then that of the upper half.
// Returns the subtree's root; the depth is only log2 of the entry count.
std::size_t balancedTree(std::size_t lo, std::size_t hi, std::vector<std::size_t>& order,
                         std::vector<std::size_t>& leftChild, std::vector<std::size_t>& rightChild) {
    if (lo >= hi) return kNone;
    const std::size_t mid = lo + (hi - lo) / 2;
    order.push_back(mid);
    leftChild[mid] = balancedTree(lo, mid, order, leftChild, rightChild);
    rightChild[mid] = balancedTree(mid + 1, hi, order, leftChild, rightChild);
    return mid;
}

void planConsole(const std::vector<std::size_t>& nameBytes, TablePlan& plan) {
    const std::size_t n = nameBytes.size();
    std::vector<std::size_t> leftChild(n, kNone), rightChild(n, kNone);
    balancedTree(0, n, plan.writeOrder, leftChild, rightChild);
    std::int64_t at = 0;
    for (std::size_t i : plan.writeOrder) {
        const std::int64_t length = entryRecordSize(nameBytes[i]);
        if (at % format::kSectorSize + length > format::kSectorSize) at = roundUp(at, format::kSectorSize);
        plan.offset[i] = at;
        at += length;
    }
    auto link = [&](std::size_t child) { return child == kNone ? 0u : std::uint32_t(plan.offset[child] / 4); };
    for (std::size_t i = 0; i < n; ++i) {
        plan.left[i] = link(leftChild[i]);
        plan.right[i] = link(rightChild[i]);
    }
    // An empty directory still gets a sector of its own.
    plan.stored = std::max(roundUp(at, format::kSectorSize), format::kSectorSize);
    plan.size = std::uint32_t(plan.stored);
}

} // namespace

TablePlan planTable(const std::vector<std::size_t>& nameBytes, TableLayout layout) {
    TablePlan plan;
    plan.offset.assign(nameBytes.size(), 0);
    plan.left.assign(nameBytes.size(), 0);
    plan.right.assign(nameBytes.size(), 0);
    if (layout == TableLayout::Console)
        planConsole(nameBytes, plan);
    else
        planChain(nameBytes, plan);
    for (std::int64_t at : plan.offset) plan.farthest = std::max(plan.farthest, at);
    return plan;
}

} // namespace diskorra
