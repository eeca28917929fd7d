// Split outputs as sets: every set convert writes opens as one through any of
// its names, a set replaces an old one whole or not at all (a failure in the
// second rename puts the first part back), a missing part is named, and an
// index is never sized past its bound from a plan.
#include "builder/convert_image.hpp"
#include "builder/create_iso.hpp"
#include "build_support.hpp"
#include "host/file_stream.hpp"
#include "image/image_error.hpp"
#include "image/image_writer.hpp"
#include "image/open_image.hpp"
#include "image/sector_source.hpp"
#include "support/container_writer.hpp"
#include "support/forwarding_stream.hpp"
#include "support/image_errors.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace diskorra::test {
namespace {

namespace stdfs = std::filesystem;

ImageOptions splitOptions(ContainerKind kind, std::int64_t splitAt) {
    ImageOptions o;
    o.format.kind = kind;
    o.format.split = true;
    o.format.splitAt = splitAt;
    return o;
}

const struct SetCase {
    const char* output;
    ContainerKind kind;
    std::int64_t splitAt;
} kSets[] = {
    {"set.iso", ContainerKind::Plain, 64 * 2048},
    {"set.cci", ContainerKind::Cci, 100000},
    {"set.cso", ContainerKind::Cso, 100000},
};

TEST(ConvertSets, EverySplitOutputOpensAsOneSetThroughAnyOfItsNames) {
    TempDir dir;
    const std::string image = builtImage(dir.path(), "game.iso", 600000, 1);
    const std::string plain = readFile(image);
    for (const SetCase& c : kSets) {
        SCOPED_TRACE(c.output);
        NullReportSink sink;
        const std::vector<std::string> written = convertImage(image, dir / c.output, splitOptions(c.kind, c.splitAt), sink).parts;
        ASSERT_GE(written.size(), 3u);
        std::vector<std::string> names = written;
        names.push_back(dir / c.output); // NAME.EXT, which only the parts hold
        for (const std::string& name : names) {
            ASSERT_TRUE(stdfs::exists(written.back())) << name;
            auto source = openSectorSource(name, fileStreamOpener());
            EXPECT_EQ(source->container().parts, int(written.size())) << name;
            EXPECT_TRUE(readAll(*source) == plain) << name;
        }
    }
}

TEST(ConvertSets, AMissingPartIsNamed) {
    TempDir dir;
    const std::string image = builtImage(dir.path(), "game.iso", 600000, 2);
    for (const SetCase& c : kSets) {
        SCOPED_TRACE(c.output);
        NullReportSink sink;
        const std::vector<std::string> written = convertImage(image, dir / c.output, splitOptions(c.kind, c.splitAt), sink).parts;
        ASSERT_GE(written.size(), 3u);
        stdfs::remove(written[1]);
        for (const std::string& name : {written[0], written[2]}) {
            expectImageError([&] { openImage(name, fileStreamOpener()); }, written[1] + " is missing");
        }
    }
}

// A stream whose publish fails, as a rename that the system refuses would.
class RefusedRename final : public ForwardingStream {
public:
    using ForwardingStream::ForwardingStream;
    void commit() override { publish(); }
    void publish() override { throw ImageError(ErrorKind::Host, "Cannot create file " + path(), "refused for the test"); }
};

// Only the POSIX stream keeps the old parts aside until the whole set is in
// place; on Windows a set is still replaced part by part.
TEST(PosixConvertSets, AFailedSecondRenameLeavesTheOldSetWhole) {
    TempDir dir;
    const std::string oldImage = builtImage(dir.path(), "old.iso", 600000, 3);
    const std::string newImage = builtImage(dir.path(), "new.iso", 600000, 4);
    for (const SetCase& c : kSets) {
        SCOPED_TRACE(c.output);
        makeDirs(dir / "out");
        NullReportSink sink;
        const std::string output = dir / (std::string("out/") + c.output);
        const std::vector<std::string> old = convertImage(oldImage, output, splitOptions(c.kind, c.splitAt), sink).parts;
        ASSERT_GE(old.size(), 3u);
        std::vector<std::string> oldBytes;
        for (const std::string& part : old) oldBytes.push_back(readFile(part));
        const std::vector<std::string> before = sortedNames(dir / "out");

        const StreamOpener secondRenameFails = [&](const std::string& path, OpenMode mode) {
            std::unique_ptr<Stream> stream = openFileStream(path, mode);
            if (mode == OpenMode::Replace && path == old[1]) return std::unique_ptr<Stream>(new RefusedRename(std::move(stream)));
            return stream;
        };
        if (const auto e = expectImageError(
                [&] { convertImage(newImage, output, splitOptions(c.kind, c.splitAt), sink, secondRenameFails); },
                "Cannot create file " + old[1] + ": refused for the test")) {
            EXPECT_NE(std::string(e->what()).find(old[0] + " put back as before"), std::string::npos) << e->what();
        }
        EXPECT_EQ(sortedNames(dir / "out"), before) << "no new part, temporary or kept file left";
        for (std::size_t i = 0; i < old.size(); ++i) EXPECT_TRUE(readFile(old[i]) == oldBytes[i]) << old[i];
        EXPECT_TRUE(readAll(*openSectorSource(output, fileStreamOpener())) == readFile(oldImage));

        // Without the failure the new set replaces the old one whole.
        convertImage(newImage, output, splitOptions(c.kind, c.splitAt), sink);
        EXPECT_TRUE(readAll(*openSectorSource(output, fileStreamOpener())) == readFile(newImage));
        stdfs::remove_all(dir / "out");
    }
}

TEST(ConvertBounds, ACsoIndexIsNeverSizedPastItsBoundFromAPlan) {
    // A sparse hostile input can plan terabytes; the CSO index, held whole
    // before the records, would be sized from that plan.
    int opened = 0;
    const PartOpener open = [&](int) -> std::unique_ptr<Stream> {
        ++opened;
        return nullptr;
    };
    OutputFormat cso;
    cso.kind = ContainerKind::Cso;
    for (std::int64_t planned : {std::int64_t(8) << 40, std::int64_t(17) << 30}) {
        SCOPED_TRACE(planned);
        expectImageError([&] { makeImageWriter(cso, planned, "big.cso", open); },
                         "Cannot write big.cso: its index would have");
    }
    EXPECT_EQ(opened, 0) << "refused before any part is opened";
}

} // namespace
} // namespace diskorra::test
