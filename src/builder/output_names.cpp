// Output names and the parts of split outputs.
#include "builder/output_names.hpp"

#include "host/fs.hpp"
#include "image/image_error.hpp"
#include "image/part_names.hpp"

#include <algorithm>

namespace diskorra {
namespace {

// The set whose parts output's are: NAME.EXT gives NAME.N.EXT.
PartName partsOf(const std::string& output) {
    requireSplitName(output);
    return *parsePartName(firstSplitPart(output));
}

} // namespace

void requireSplitName(const std::string& output) {
    if (firstSplitPart(output).empty())
        throw ImageError(ErrorKind::Refused, "Cannot split into " + output + ": the parts are numbered before the extension (" + output +
                         ".iso gives " + output + ".1.iso, ...), so the output needs one to be read back as a set");
}

std::string outputPartPath(const std::string& output, bool numbered, int part) {
    return numbered ? partsOf(output).path(part) : output;
}

std::vector<std::string> outputPartPaths(const std::string& output, const OutputFormat& format, int parts) {
    const bool numbered = numberedParts(format, parts);
    std::vector<std::string> paths;
    for (int k = 1; k <= std::max(parts, 1); ++k) paths.push_back(outputPartPath(output, numbered, k));
    return paths;
}

std::vector<std::string> possibleOutputFiles(const std::string& output, const OutputFormat& format) {
    std::vector<std::string> files;
    if (format.split) {
        files = outputPartPaths(output, format, 2);
        for (std::string& beyond : partsBeyond(output, format, 2)) files.push_back(std::move(beyond));
    }
    // A kind split in byte ranges keeps output's own name when it fits in one part.
    if (recordOf(format.kind).splits == SplitStyle::Parts || !format.split) files.push_back(output);
    return files;
}

std::vector<std::string> partsBeyond(const std::string& output, const OutputFormat& format, int parts) {
    if (!numberedParts(format, parts)) return {};
    const std::optional<PartName> set = parsePartName(firstSplitPart(output));
    if (!set) return {};
    const std::string dir = fs::parentPath(output);
    const std::string first = fs::baseName(set->path(1));
    std::vector<std::pair<int, std::string>> found;
    if (const auto entries = fs::listDirectory(dir)) {
        for (const fs::DirEntry& e : *entries) {
            // Compared by name: each is a part of the same set when its name differs only in the number.
            const std::optional<PartName> part = parsePartName(e.name);
            if (part && part->number > parts && part->path(1) == first)
                found.emplace_back(part->number, fs::joinPath(dir, e.name));
        }
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& [number, path] : found) paths.push_back(std::move(path));
    return paths;
}

} // namespace diskorra
