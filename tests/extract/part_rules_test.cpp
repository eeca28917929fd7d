// The loaders' rules read back from written parts: an output as the writers
// make it passes, and each fault put into one of its parts is found.
#include "extract/part_rules.hpp"
#include "host/file_stream.hpp"
#include "image/container_kinds.hpp"
#include "image/image_writer.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace diskorra::test {
namespace {

// Sectors of text and of pattern bytes, so records of both kinds are written.
std::string sampleImage(std::size_t sectors) {
    std::string image;
    // Sector 0 is pattern bytes with seed 7, sectors 1 and 2 are runs of 'b' and 'c', sector 3 is
    // pattern bytes again; the seed follows i, so each pattern sector has its own.
    for (std::size_t i = 0; i < sectors; ++i)
        image += i % 3 == 0 ? patternBytes(2048, unsigned(i) + 7) : std::string(2048, char('a' + i % 26));
    return image;
}

// Writes image as NAME.1.EXT, NAME.2.EXT, ... with a split point small enough to give several parts.
std::vector<std::string> writeParts(const TempDir& dir, ContainerKind kind, const std::string& image) {
    const std::string ext = recordOf(kind).extension;
    std::vector<std::string> paths;
    // The split point depends on the kind because runs of one letter shrink in a container but not
    // in a plain image. Every kind must still come to more than two parts, which the fault cases
    // rely on.
    const OutputFormat format{kind, true, 1, 1, kind == ContainerKind::Plain ? 8 * 2048 : kind == ContainerKind::Cci ? 4096 : 2048};
    // The path is recorded before its stream is opened, in the order the writer asks for parts, so
    // paths[0] is g.1 and paths[1] is g.2.
    auto writer = makeImageWriter(format, std::int64_t(image.size()), "out", [&](int part) {
        paths.push_back(dir / ("g." + std::to_string(part) + "." + ext));
        return newFileStream(paths.back());
    });
    EXPECT_EQ(writer->write(image.data(), image.size()), image.size());
    // The writer is finished, then committed, before the paths are returned, because the callers
    // reopen these files to damage them and read them back.
    writer->finish();
    writer->commit();
    return paths;
}

void overwrite(const std::string& path, std::size_t at, const std::string& bytes) {
    // Replaces as many bytes as it is given, so inside the file the length stays the same and only
    // the content is at fault. An offset past the end makes replace throw.
    std::string data = readFile(path);
    data.replace(at, bytes.size(), bytes);
    writeFile(path, data);
}

TEST(PartRules, WrittenOutputsPassAndEachInjectedFaultIsFound) {
    const std::string image = sampleImage(40);
    // Each fault gets the list of paths and may change the files or the list itself. Byte strings
    // carry an explicit length because they contain zeros. The index fault writes at 24 + 4 * 3 =
    // 36, the fourth four-byte entry after the 24-byte CSO header.
    const struct Case {
        const char* what;
        ContainerKind kind;
        int maxParts;
        std::function<void(std::vector<std::string>&)> fault; // empty: none
        const char* problem;                                   // a part of one problem found
    } cases[] = {
        {"cci as written", ContainerKind::Cci, 8, {}, ""},
        {"cso as written", ContainerKind::Cso, 8, {}, ""},
        {"plain as written", ContainerKind::Plain, 8, {}, ""},
        {"cci header magic", ContainerKind::Cci, 8, [](auto& p) { overwrite(p[1], 0, "XXXX"); }, "g.2.cci"},
        {"cci index offset past the end", ContainerKind::Cci, 8, [](auto& p) { overwrite(p[0], 16, std::string("\xff\xff\xff\x0f", 4)); }, "Corrupt image"},
        {"cso block size", ContainerKind::Cso, 8, [](auto& p) { overwrite(p[0], 16, std::string("\x00\x10\x00\x00", 4)); }, "block size"},
        {"cso index out of order", ContainerKind::Cso, 8, [](auto& p) { overwrite(p[0], 24 + 4 * 3, std::string("\x01\x00\x00\x00", 4)); }, "Corrupt image"},
        {"cso part not padded", ContainerKind::Cso, 8, [](auto& p) { writeFile(p.back(), readFile(p.back()) + "x"); }, "padded to a multiple of 1024"},
        {"plain last part cut", ContainerKind::Plain, 8, [](auto& p) { writeFile(p.back(), readFile(p.back()).substr(1)); }, "whole number of sectors"},
        {"more parts than the loader mounts", ContainerKind::Cci, 2, {}, "the StellarOS attacher mounts at most 2"},
        {"a part left out", ContainerKind::Cso, 8, [](auto& p) { p.pop_back(); }, "not the"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each case, so one case's damaged parts cannot reach the next.
        TempDir dir;
        std::vector<std::string> parts = writeParts(dir, c.kind, image);
        // Faults index p[1], one case allows only two parts, and another drops the last part and
        // must still leave a set to read.
        ASSERT_GT(parts.size(), 2u);
        // An empty std::function tests false; calling it would throw.
        if (c.fault) c.fault(parts);
        // The size is that of the undamaged image, also after a fault has cut or dropped a part.
        const std::vector<std::string> problems =
            readBackProblems(parts, c.kind, true, std::int64_t(image.size()), c.maxParts);
        if (*c.problem == '\0') {
            // The message is evaluated only when the check fails, that is when there is a first
            // problem to show.
            EXPECT_TRUE(problems.empty()) << problems.front();
        } else {
            // One fault may be reported in several ways, so the expected text may stand in any of
            // the problems; on failure the whole list is printed.
            std::string all;
            for (const std::string& problem : problems) all += problem + "\n";
            EXPECT_NE(all.find(c.problem), std::string::npos) << all;
        }
    }
}

// Only the names matter, as no such files are created. Part 10 breaks the order because "g.10"
// sorts before "g.8": '1' comes before '8'.
TEST(PartRules, PartNamesMustSortInPartOrder) {
    const struct {
        std::vector<std::string> parts;
        bool sorted;
    } cases[] = {
        {{"g.1.cso", "g.2.cso", "g.3.cso"}, true},
        {{"g.1.cso", "g.2.CSO"}, true}, // the attacher compares without regard to case
        {{"g.8.cso", "g.9.cso", "g.10.cso"}, false},
        {{"b.1.cso", "a.2.cso"}, false},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> problems = setRuleProblems(c.parts, 0);
        EXPECT_EQ(problems.empty(), c.sorted) << c.parts.back();
    }
}

} // namespace
} // namespace diskorra::test
