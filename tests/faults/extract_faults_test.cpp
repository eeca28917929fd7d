// Extraction under failing streams: every failed read of the image and every
// failed write of an extracted file ends the extraction with an ImageError
// naming that file, closes every stream, leaves no half-written file behind
// and claims no success.
#include "extract/extract_iso.hpp"
#include "faults/fault_points.hpp"
#include "image/format.hpp"
#include "host/fs.hpp"
#include "image/image_error.hpp"
#include "support/failing_stream.hpp"
#include "support/image_errors.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace diskorra::test {
namespace {

std::vector<Node> content() {
    return {
        fileNode("a.bin", std::string(5000, 'a')),
        fileNode("big.bin", std::string(40000, 'b')),
        fileNode("empty.txt", ""),
        dirNode("sub", {fileNode("b.txt", "hello"), dirNode("deeper", {fileNode("c", std::string(2048, 'c'))})}),
        dirNode("empty", {}),
    };
}

struct ImageCase {
    const char* name;
    Layout layout;
    std::int64_t partitionOffset; // 0, or a full-disc image with its game partition there
};

const ImageCase kImages[] = {
    {"chain", Layout::Chain, 0},
    {"tree", Layout::Tree, 0},
    {"full_disc", Layout::Chain, format::kGamePartitionOffsets[2]},
};

class ExtractFaults : public ::testing::TestWithParam<ImageCase> {};
void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

TEST_P(ExtractFaults, EveryFailedReadOrWriteEndsTheExtractionWithAnErrorNamingTheFile) {
    TempDir dir;
    const std::string image = dir / "image.iso";
    makeImage(content(), GetParam().layout).writeTo(image, GetParam().partitionOffset);

    auto trace = std::make_shared<CallTrace>();
    NullReportSink quiet;
    makeDirs(dir / "clean");
    ExtractOptions tracing;
    tracing.wrapOutput = tracingWrapper(trace);
    ASSERT_NO_THROW(extractISO(image, dir / "clean", quiet, tracingOpener(trace), tracing));

    int run = 0;
    for (const FaultKind& kind : kFaultKinds) {
        const auto points = failurePoints((*trace).*kind.calls);
        ASSERT_FALSE(points.empty()) << kind.name;
        for (const FailurePoint& point : points) {
            SCOPED_TRACE(std::string(kind.name) + " fail after " + std::to_string(point.budget) + " bytes, in " + point.path);
            // Each run gets a fresh target; the clean run's target path is reused by the trace.
            const std::string target = dir / ("t" + std::to_string(run++));
            makeDirs(target);
            auto budget = std::make_shared<FaultBudget>();
            (*budget).*kind.budget = point.budget;
            TextSink sink;
            std::string path = point.path;
            if (path.rfind(dir / "clean", 0) == 0) path = target + path.substr((dir / "clean").size());
            ExtractOptions failing;
            failing.wrapOutput = failingWrapper(budget);
            expectImageError([&] { extractISO(image, target, sink, failingOpener(budget), failing); }, path);
            if (path != image) {
                EXPECT_FALSE(fs::fileExists(path)) << "a half-written file was left";
            }
            EXPECT_EQ(budget->openStreams, 0);
            EXPECT_FALSE(sink.claimsSuccess());
            EXPECT_EQ(sink.notices, 0) << "a read failure is not a wrong image";
            std::filesystem::remove_all(target);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Images, ExtractFaults, ::testing::ValuesIn(kImages),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace diskorra::test
