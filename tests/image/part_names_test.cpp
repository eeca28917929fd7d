// Finding a split set among the files that are there: the one rule that
// opening, convert's inputs, extract's DIR and the window all go by.
#include "image/part_names.hpp"

#include <gtest/gtest.h>

#include <set>

namespace diskorra {
namespace {

// Any name of a set, whether a part's or the set's own, must lead to the same parts, in order from
// part 1. No parts means the path is no split set; missing names the part at a gap.
TEST(SplitSetFinding, FindsTheSetAnyNameOfItGives) {
    struct Case {
        const char* what;
        std::set<std::string> files; // what is there
        const char* path;
        std::vector<std::string> parts;
        const char* missing;
    };
    // A gap is reported only when the part right after it is there: with parts 1 and 3, part 2 is
    // missing. With 1, 2 and 5, both 3 and 4 are absent, so the set ends at 2 and 5 is left out.
    const Case cases[] = {
        {"first part", {"d/g.1.iso", "d/g.2.iso"}, "d/g.1.iso", {"d/g.1.iso", "d/g.2.iso"}, ""},
        {"middle part", {"d/g.1.iso", "d/g.2.iso", "d/g.3.iso"}, "d/g.2.iso", {"d/g.1.iso", "d/g.2.iso", "d/g.3.iso"}, ""},
        {"set name kept only as parts", {"d/g.1.cso", "d/g.2.cso"}, "d/g.cso", {"d/g.1.cso", "d/g.2.cso"}, ""},
        {"extensions in mixed case", {"mix.1.iso", "mix.2.ISO", "mix.3.ISO"}, "mix.2.ISO",
         {"mix.1.iso", "mix.2.ISO", "mix.3.ISO"}, ""},
        {"set name in another case than its parts", {"mix.1.iso", "mix.2.ISO"}, "mix.ISO", {"mix.1.iso", "mix.2.ISO"}, ""},
        {"a set of one", {"g.1.iso"}, "g.1.iso", {"g.1.iso"}, ""},
        {"a file of the set's name is no set", {"g.iso", "g.1.iso", "g.2.iso"}, "g.iso", {}, ""},
        {"a numbered name without part 1", {"movie.2.iso"}, "movie.2.iso", {}, ""},
        {"a leading zero is no part number", {"v1.05.iso", "v1.1.iso"}, "v1.05.iso", {}, ""},
        {"no extension", {"g.1", "g.2"}, "g", {}, ""},
        {"nothing there", {}, "g.iso", {}, ""},
        {"a gap before a later part", {"g.1.iso", "g.3.iso"}, "g.iso", {"g.1.iso"}, "g.2.iso"},
        {"a gap before the part named", {"g.1.iso", "g.3.iso"}, "g.3.iso", {"g.1.iso"}, "g.2.iso"},
        {"a part two past the last is no part of it", {"g.1.iso", "g.2.iso", "g.5.iso"}, "g.1.iso", {"g.1.iso", "g.2.iso"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The lookup matches names exactly, case included, so findSplitSet itself has to try other
        // spellings of the extension: "mix.2.ISO" must still find "mix.1.iso", and parts must hold
        // the names as they are there.
        const SplitSet found = findSplitSet(c.path, [&](const std::string& p) { return c.files.count(p) > 0; });
        EXPECT_EQ(found.parts, c.parts);
        EXPECT_EQ(found.missing, c.missing);
    }
}

} // namespace
} // namespace diskorra
