/*
 * Finds the files an image is stored in and tests them against the loaders' limits, returning a
 * sentence for each broken rule rather than throwing. readBackProblems starts from
 * setRuleProblems, reopens the set through its first part, then looks at each file alone; it needs
 * at least one part.
 */
#include "extract/part_rules.hpp"

#include "host/file_stream.hpp"
#include "host/fs.hpp"
#include "image/container_kinds.hpp"
#include "image/fatx_names.hpp"
#include "image/format.hpp"
#include "image/image_error.hpp"
#include "image/image_writer.hpp"
#include "image/part_names.hpp"

#include <algorithm>

namespace diskorra {

std::vector<std::string> partPathsOf(const std::string& path, int parts) {
    if (parts == 1 && fs::entryExists(path)) return {path};
    // Reached for a set, or for one file whose name on disk is not exactly path. When nothing is
    // found path itself is returned, so the result is never empty.
    std::vector<std::string> found = findSplitSet(path, fs::entryExists).parts;
    return found.empty() ? std::vector<std::string>{path} : found;
}

std::vector<std::string> setRuleProblems(const std::vector<std::string>& parts, int maxParts) {
    std::vector<std::string> problems;
    if (maxParts > 0 && int(parts.size()) > maxParts)
        problems.push_back("it has " + std::to_string(parts.size()) + " parts; the StellarOS attacher mounts at most " +
                           std::to_string(maxParts));
    std::vector<std::string> names;
    // Names are compared as text through nameKey: g.9.iso followed by g.10.iso fails, since "1"
    // sorts before "9".
    for (const std::string& part : parts) names.push_back(fatx::nameKey(fs::baseName(part)));
    if (!std::is_sorted(names.begin(), names.end()))
        problems.push_back("its part names do not sort in part order (" + fs::baseName(parts.back()) +
                           " sorts before " + fs::baseName(parts.front()) +
                           "), and loaders that sort a folder's files would put the parts out of order");
    return problems;
}

std::vector<std::string> readBackProblems(const std::vector<std::string>& parts, ContainerKind kind, bool split,
                                          std::int64_t imageSize, int maxParts) {
    std::vector<std::string> problems = setRuleProblems(parts, maxParts);
    try {
        auto source = openSectorSource(parts.front(), fileStreamOpener());
        const ContainerInfo info = source->container();
        // A neighbouring file that the opener takes for a further part shows up here, as does a
        // written part it does not count.
        if (info.parts != int(parts.size()))
            problems.push_back("it opens as " + std::to_string(info.parts) + " parts, not the " +
                               std::to_string(parts.size()) + " written");
        if (info.kind != kind) problems.push_back("it reads back as another kind of image");
        if (imageSize >= 0 && source->size() != imageSize)
            problems.push_back("it holds " + std::to_string(source->size()) + " bytes of image, not " +
                               std::to_string(imageSize));
    } catch (const ImageError& e) {
        problems.push_back(errorText(e));
        // The image did not open, so the tests of each file are left out; the set problems already
        // found are kept.
        return problems;
    }
    const ContainerRecord& record = recordOf(kind);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::int64_t size = openFileStream(parts[i], OpenMode::Read)->size();
        const std::string name = fs::baseName(parts[i]);
        if (split && size > kMaxPartBytes)
            problems.push_back(name + " is " + std::to_string(size) + " bytes, more than the " +
                               std::to_string(kMaxPartBytes) + " a part may have");
        // Every part is tested, the last included: with a multiple of 0x400, 2048 bytes pass and
        // 2100 leave 52 over.
        if (split && size % record.partMultiple != 0)
            problems.push_back(name + " is not padded to a multiple of " + std::to_string(record.partMultiple) +
                               " bytes");
        // Parts of plain bytes end on whole sectors, as the image does.
        if (record.splits == SplitStyle::Parts && size % format::kSectorSize != 0)
            problems.push_back(name + " does not hold a whole number of sectors");
    }
    return problems;
}

} // namespace diskorra
