// The two verbs that write an image's entries out as a tree, for tests that
// hold them to one result: extract writes the whole image, get each entry of
// the root by name, which comes to the same tree.
#pragma once

#include "extract/extract_iso.hpp"
#include "extract/image_get.hpp"
#include "image/cp1252.hpp"
#include "image/image_error.hpp"
#include "support/image_maker.hpp"

#include <string>
#include <vector>

namespace diskorra::test {

enum class TreeVerb { Extract, Get };
inline constexpr TreeVerb kTreeVerbs[] = {TreeVerb::Extract, TreeVerb::Get};

inline const char* verbName(TreeVerb verb) { return verb == TreeVerb::Extract ? "extract" : "get"; }

// Writes the image at image, whose root holds root, into dir (an existing
// directory) as verb does. Throws as the verb does.
inline void writeTreeBy(TreeVerb verb, const std::string& image, const std::vector<Node>& root,
                        const std::string& dir, ReportSink& sink) {
    if (verb == TreeVerb::Extract) {
        extractISO(image, dir, sink);
        return;
    }
    std::vector<std::string> names;
    for (const Node& node : root) names.push_back(cp1252ToUtf8(node.name));
    SourceImage opened(image);
    ImageGet get(opened, names, sink);
    get.copyInto(dir);
}

} // namespace diskorra::test
