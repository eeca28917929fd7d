// Image order and the table refusals.
#include "builder/entry_order.hpp"

#include "image/cp1252.hpp"
#include "image/format.hpp"
#include "image/image_error.hpp"

#include <algorithm>

namespace diskorra {
namespace {

// Lookups are case-insensitive, so two names equal after upper-casing cannot share a table.
void refuseCaseTwins(const std::vector<tFILE>& files) {
    for (std::size_t i = 1; i < files.size(); ++i)
        if (nameOrderKey(files[i - 1].ImageName) == nameOrderKey(files[i].ImageName))
            throw ImageError(ErrorKind::Refused, "Cannot add " + files[i - 1].Path + " and " + files[i].Path +
                             ": their names differ only in case");
}

// Each entry is named by a 16-bit link in 4-byte units from the table's start.
// A kept table has the source's links, which reach every entry it holds.
void refuseUnlinkableTable(const std::string& dir, const std::vector<tFILE>& files, TableLayout layout) {
    if (layout == TableLayout::Keep) return;
    std::vector<std::size_t> nameBytes;
    for (const tFILE& f : files) nameBytes.push_back(f.ImageName.size());
    const TablePlan plan = planTable(nameBytes, layout);
    if (plan.farthest <= format::kMaxLinkReach) return;
    for (std::size_t i : plan.writeOrder)
        if (plan.offset[i] > format::kMaxLinkReach)
            throw ImageError(ErrorKind::Refused, "Cannot add directory " + dir + ": its entry " + files[i].Name + " would lie " +
                             std::to_string(plan.offset[i]) + " bytes from the table's start, beyond the " +
                             std::to_string(format::kMaxLinkReach) + " a link can reach");
}

} // namespace

void orderEntries(std::vector<tFILE>& files, const std::string& dirPath, TableLayout layout) {
    std::stable_sort(files.begin(), files.end(),
                     [](const tFILE& a, const tFILE& b) { return imageNameLess(a.ImageName, b.ImageName); });
    refuseCaseTwins(files);
    refuseUnlinkableTable(dirPath, files, layout);
}

} // namespace diskorra
