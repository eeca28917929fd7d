// The one writing pipeline: a build of any kind is the conversion of the
// plain build of the same tree, byte for byte.
#include "builder/convert_image.hpp"
#include "builder/create_iso.hpp"
#include "build_support.hpp"
#include "host/file_stream.hpp"
#include "host/fs.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace diskorra::test {
namespace {

// Writes one tree to disk, then for each container kind builds it directly with buildImage and
// also converts a plain createISO image of it with convertImage. Both routes get the same options,
// and their parts must agree in number, base name and content. The tree mixes nested, empty and
// large entries, and its 600000-byte file alone exceeds the split limits used.
std::vector<Node> treeOfParts() {
    return {
        fileNode("default.xbe", patterned(5000, 1)),
        dirNode("media", {fileNode("intro.bik", patterned(600000, 2)), dirNode("empty", {}), fileNode("zero", "")}),
        fileNode("readme.txt", "read me"),
    };
}

ImageOptions optionsFor(ContainerKind kind, bool split, std::int64_t splitAt, TableLayout layout) {
    ImageOptions o;
    o.format.kind = kind;
    o.format.split = split;
    o.format.splitAt = splitAt;
    o.layout = layout;
    o.checkFreeSpace = false;
    return o;
}

TEST(WritePipeline, BuildingAnyKindGivesTheBytesOfConvertingThePlainBuild) {
    // The image header stores a time, so two builds made at different moments can be compared only
    // with a fixed one.
    ScopedEnv epoch("SOURCE_DATE_EPOCH", "1000000000");
    const struct Case {
        const char* what;
        ContainerKind kind;
        bool split;
        std::int64_t splitAt;
        TableLayout layout;
        const char* output;
    } cases[] = {
        {"plain", ContainerKind::Plain, false, 0, TableLayout::Chain, "out.iso"},
        {"plain in parts", ContainerKind::Plain, true, 64 * 2048, TableLayout::Console, "out.iso"},
        {"CCI", ContainerKind::Cci, false, 0, TableLayout::Chain, "out.cci"},
        {"CCI in slices", ContainerKind::Cci, true, 100000, TableLayout::Console, "out.cci"},
        {"CSO in parts", ContainerKind::Cso, true, 100000, TableLayout::Chain, "out.cso"},
    };
    TempDir dir;
    makeDirs(dir / "tree");
    writeTree(dir / "tree", treeOfParts());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImageOptions options = optionsFor(c.kind, c.split, c.splitAt, c.layout);
        NullReportSink sink;
        // Each case works in a directory of its own, as several share the name out.iso or out.cci.
        const std::string at = dir / c.what;
        const std::string plain = fs::joinPath(at, "plain.iso");
        // Both routes write the same file name, so they need separate directories; base names can
        // then be compared directly.
        makeDirs(fs::joinPath(at, "built"));
        makeDirs(fs::joinPath(at, "converted"));
        // Takes the layout that buildImage gets through options, so that both routes start from
        // the same directory tables.
        createISO(plain, dir / "tree", sink, fileStreamOpener(), c.layout);
        const std::vector<std::string> built =
            buildImage(dir / "tree", fs::joinPath(fs::joinPath(at, "built"), c.output), options, sink).parts;
        const std::vector<std::string> converted =
            convertImage(plain, fs::joinPath(fs::joinPath(at, "converted"), c.output), options, sink).parts;
        // Must stop the test on a mismatch, because the loop below indexes both lists with one
        // counter.
        ASSERT_EQ(built.size(), converted.size());
        // Without this, a split case that gave a single part on both routes would still pass.
        EXPECT_EQ(built.size() > 1, c.split);
        for (std::size_t i = 0; i < built.size(); ++i) {
            EXPECT_EQ(fs::baseName(built[i]), fs::baseName(converted[i]));
            // Comparing inside EXPECT_TRUE keeps a failure from printing two whole files.
            EXPECT_TRUE(readFile(built[i]) == readFile(converted[i])) << built[i];
        }
    }
}

} // namespace
} // namespace diskorra::test
