// Extraction: extractISO checks the volume, a first walk adds up the files to
// create, then the tree writer recreates every directory and file of the image
// under the target.
#include "extract/extract_iso.hpp"

#include "extract/tree_writer.hpp"
#include "host/file_stream.hpp"
#include "host/fs.hpp"
#include "host/target_directory.hpp"
#include "image/image_error.hpp"
#include "image/image_walk.hpp"
#include "image/open_image.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace diskorra {
namespace {

// The walk before any writing: the bytes of the files extraction will create.
class FileBytes final : public ImageVisitor {
public:
    explicit FileBytes(ReportSink& sink) : sink_(sink) {}
    void enterTable(const WalkTable&) override { checkCancelled(sink_); }
    void onFile(const WalkEntry& e) override {
        total += e.record.FileSize;
        ++files;
    }
    std::int64_t total = 0;
    std::int64_t files = 0;

private:
    ReportSink& sink_;
};

} // namespace

ExtractResult extractISO(const std::string& imagePath, const std::string& targetDir, ReportSink& sink,
                         const StreamOpener& open, const ExtractOptions& options) {
    SourceImage image(imagePath, open);
    return extractISO(image, targetDir, sink, options);
}

ExtractResult extractISO(SourceImage& image, const std::string& targetDir, ReportSink& sink, const ExtractOptions& options) {
    WalkedImage& walked = image.walked();
    sink.debugLog("==> processRoot: Found Magic String \"" + walked.volume().magic + "\"");
    if (walked.volume().partitionOffset != 0)
        sink.debugLog("==> processRoot: Game partition @ " + std::to_string(walked.volume().partitionOffset));
    TargetDirectory target(targetDir, options.foldsCase);
    target.keepOff(image.files());

    // A walk of the tables alone first: a corrupt image or a tiny one that
    // claims terabytes stops here, before anything is written, and the total
    // gives the progress of the whole operation.
    FileBytes files(sink);
    walked.newWalk().run(files);
    // Before the space check: a read-only file system has no free space, and that is not the reason.
    if (fs::onReadOnlyFileSystem(targetDir))
        throw ImageError(ErrorKind::Refused, "Cannot extract into " + targetDir + ": it is on a read-only file system");
    if (options.checkFreeSpace) fs::requireFreeSpace(targetDir, files.total, "the image's files take");
    sink.setTotalBytes(files.total);
    sink.setTotalFiles(files.files);

    writeTree(walked.newWalk(), *walked.opened().source, std::move(target), sink, TreeSelection{}, options.wrapOutput);
    return {files.files, files.total};
}

} // namespace diskorra
