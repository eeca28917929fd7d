// The files an output goes to: one file, or parts numbered before the
// extension; and the kind an output's extension asks for.
#include "builder/output_names.hpp"
#include "image/image_error.hpp"

#include <gtest/gtest.h>

namespace diskorra::test {
namespace {

// The tests pass output names with a kind and a split flag to the naming functions and compare the
// paths or kinds they return. No file is created: outputPartPaths takes the number of parts as
// given, while possibleOutputFiles has no such number and lists the names an output might take. A
// split needs an extension to put the number in front of, and the tests pin down what counts as
// one.
TEST(OutputNames, PartsAreNumberedBeforeTheExtension) {
    const struct Case {
        const char* output;
        ContainerKind kind;
        bool split;
        int parts;
        std::vector<std::string> paths;
    } cases[] = {
        {"d/game.iso", ContainerKind::Plain, false, 1, {"d/game.iso"}},
        {"d/game.iso", ContainerKind::Plain, true, 1, {"d/game.iso"}}, // fits: keeps its name
        {"d/game.iso", ContainerKind::Plain, true, 3, {"d/game.1.iso", "d/game.2.iso", "d/game.3.iso"}},
        {"d/game.cso", ContainerKind::Cso, false, 1, {"d/game.cso"}},
        {"d/game.cci", ContainerKind::Cci, true, 1, {"d/game.1.cci"}}, // split containers are always numbered
        {"d.x/a.b.cso", ContainerKind::Cso, true, 2, {"d.x/a.b.1.cso", "d.x/a.b.2.cso"}},
    };
    for (const Case& c : cases) {
        const OutputFormat format{c.kind, c.split};
        EXPECT_EQ(outputPartPaths(c.output, format, c.parts), c.paths) << c.output << " in " << c.parts;
    }
}

TEST(OutputNames, ASplitOutputNeedsAnExtension) {
    // None of these has a usable extension: no dot, nothing after it, a dot in the folder's name,
    // or a dot that begins the file name.
    for (const char* output : {"game", "game.", "d.x/game", "d/.iso"}) {
        EXPECT_THROW(requireSplitName(output), ImageError) << output;
        EXPECT_THROW(possibleOutputFiles(output, OutputFormat{ContainerKind::Cci, true}), ImageError) << output;
        EXPECT_EQ(possibleOutputFiles(output, OutputFormat{ContainerKind::Cci, false}),
                  std::vector<std::string>{output});
    }
    // A plain split that fits in one part keeps its name, so the unnumbered path is listed too.
    EXPECT_EQ(possibleOutputFiles("g.iso", OutputFormat{ContainerKind::Plain, true}),
              (std::vector<std::string>{"g.1.iso", "g.2.iso", "g.iso"}));
}

TEST(OutputNames, TheKindFollowsTheExtensionInAnyCase) {
    // The last case has its dot in the folder, which must not decide the kind.
    const std::pair<const char*, std::optional<ContainerKind>> cases[] = {
        {"a.ISO", ContainerKind::Plain}, {"d/a.Cci", ContainerKind::Cci}, {"a.cso", ContainerKind::Cso},
        {"a.bin", std::nullopt},         {"a", std::nullopt},             {"d.cci/a", std::nullopt},
    };
    for (const auto& [path, kind] : cases) EXPECT_EQ(kindOfExtension(path), kind) << path;
}

} // namespace
} // namespace diskorra::test
