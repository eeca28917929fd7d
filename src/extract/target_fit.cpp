/*
 * Words what kind of image was opened and works out which targets would take it. targetFits finds
 * the image's files and their sizes once, then runs each target's rules over them, gathering
 * reasons of different kinds instead of stopping at the first. The info must come from the image
 * at path, since its part count is used to find the files.
 */
#include "extract/target_fit.hpp"

#include "extract/part_rules.hpp"
#include "host/file_stream.hpp"
#include "host/fs.hpp"
#include "image/container_kinds.hpp"
#include "image/fatx_names.hpp"
#include "image/image_error.hpp"
#include "image/image_writer.hpp"

#include <algorithm>

namespace diskorra {
namespace {

std::string quoted(const std::string& path) {
    return path.find_first_of(" '\"()&;$`") == std::string::npos ? path : "\"" + path + "\"";
}

} // namespace

std::string imageKindText(const ImageInfo& info) {
    const int parts = info.container.parts;
    const ContainerRecord& record = recordOf(info.container.kind);
    if (record.splits != SplitStyle::Parts)
        return record.label + (parts > 1 ? " in " + std::to_string(parts) + " parts" : "");
    // Plain bytes in parts, which may be a whole disc's.
    const std::string disc = info.partitionOffset > 0 ? "full-disc dump" : "";
    // Two parts with a partition offset give "full-disc dump, split set of 2 parts"; without the
    // offset, "split set of 2 parts".
    if (parts > 1) return (disc.empty() ? "" : disc + ", ") + "split set of " + std::to_string(parts) + " parts";
    return disc.empty() ? record.label : disc;
}

std::string layoutText(const ImageInfo& info) {
    const std::string layout = info.treeTables ? "balanced (the console's layout)" : "chain";
    return info.entriesAcrossSectors ? layout + ", entries across sectors" : layout;
}

std::vector<TargetFit> targetFits(const std::string& path, const ImageInfo& info) {
    const std::vector<std::string> parts = partPathsOf(path, info.container.parts);
    std::vector<std::int64_t> sizes;
    for (const std::string& part : parts) {
        try {
            sizes.push_back(openFileStream(part, OpenMode::Read)->size());
        } catch (const ImageError&) {
            // Keeps sizes in step with parts, which are read by the same index below; a size of 0
            // raises no size reason.
            sizes.push_back(0);
        }
    }
    const ContainerKind kind = info.container.kind;
    std::vector<TargetFit> fits;
    for (const TargetRules& rules : allTargets()) {
        TargetFit fit{rules.target, {}, ""};
        auto no = [&fit](std::string reason) { fit.reasons.push_back(std::move(reason)); };
        // This applies to every target, and without a title no fix is offered below, so such an
        // image gets reasons alone. A title from default.xex does not count here.
        if (!info.title) no("it has no default.xbe that names a title, so there is nothing to boot");
        if (std::find(rules.kinds.begin(), rules.kinds.end(), kind) == rules.kinds.end())
            no("it is a " + std::string(recordOf(kind).label) + ": " + rules.kindsNote);
        if (kind == ContainerKind::Plain && info.partitionOffset > 0)
            no("it is a full-disc dump: " + std::string(rules.description) + " reads the game partition alone");
        // A split set is refused outright only for targets that are not a console; for a console
        // the file rules below decide.
        if (!rules.console && parts.size() > 1)
            no("it is split in " + std::to_string(parts.size()) + " parts: " + rules.description + " opens one image file");
        if (rules.console) {
            for (std::size_t i = 0; i < parts.size(); ++i) {
                // The first part over the limit speaks for the rest, as does the first unsuitable
                // name in the next loop.
                if (sizes[i] > kMaxPartBytes) {
                    no(fs::baseName(parts[i]) + " is " + std::to_string(sizes[i]) + " bytes, more than the " +
                       std::to_string(kMaxPartBytes) + " a file on the console's hard disk may have");
                    break;
                }
            }
            for (const std::string& part : parts) {
                const std::string problem = fatx::nameProblem(fs::baseName(part));
                if (!problem.empty()) {
                    no("the name " + fs::baseName(part) + " does not suit FATX: " + problem);
                    break;
                }
            }
            // The same set checks that readBackProblems makes of an output, here with the target's
            // own bound on parts.
            for (std::string& problem : setRuleProblems(parts, rules.maxParts)) no(std::move(problem));
        }
        if (!fit.reasons.empty() && info.title)
            fit.fix = "diskorra-cli convert " + quoted(path) + " --for " + rules.name;
        fits.push_back(std::move(fit));
    }
    return fits;
}

} // namespace diskorra
