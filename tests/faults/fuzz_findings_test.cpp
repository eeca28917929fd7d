// Images that fuzzing found mishandled, each remade small with the image maker.
#include "extract/extract_iso.hpp"
#include "host/fs.hpp"
#include "image/image_error.hpp"
#include "support/image_errors.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace diskorra::test {
namespace {

// 255 bytes of 0xE9 ("é") are a valid image name but 510 bytes in UTF-8, past the host's limit.
const std::string kTooLongOnHost(255, '\xE9');

struct Unmakeable {
    const char* name;
    std::vector<Node> root;
    std::string refused;  // path under the target, host names
    const char* expected; // start of the error text, followed by the full path
};

const Unmakeable kUnmakeable[] = {
    // Found: the empty directory was silently missing from an extraction reported as done.
    {"empty_directory_name_too_long", {dirNode("media", {dirNode(kTooLongOnHost, {}), fileNode("ok", "ok")})},
     "media/" + fs::hostNameFromImage(kTooLongOnHost), "Cannot create directory "},
    {"directory_where_a_file_was_extracted", {fileNode("x", "data"), dirNode("x", {})}, "x", "Cannot create directory "},
    {"file_name_too_long", {fileNode(kTooLongOnHost, "data")}, fs::hostNameFromImage(kTooLongOnHost), "Cannot create file "},
};

class UnmakeableEntries : public ::testing::TestWithParam<Unmakeable> {};
void PrintTo(const Unmakeable& c, std::ostream* os) { *os << c.name; }

TEST_P(UnmakeableEntries, EndTheExtractionWithAnErrorNamingThem) {
    TempDir dir;
    const std::string image = dir / "image.iso";
    makeImage(GetParam().root).writeTo(image);
    makeDirs(dir / "out");
    NullReportSink sink;
    EXPECT_EQ(imageErrorText([&] { extractISO(image, dir / "out", sink); }),
              GetParam().expected + native((dir / "out/") + GetParam().refused))
        << "the extraction reported no failure";
}

INSTANTIATE_TEST_SUITE_P(FuzzFindings, UnmakeableEntries, ::testing::ValuesIn(kUnmakeable),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace diskorra::test
