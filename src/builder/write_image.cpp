// The writing pipeline: plan, checks, header, body, commit.
#include "builder/write_image.hpp"

#include "builder/body_writer.hpp"
#include "builder/image_header.hpp"
#include "builder/image_plan.hpp"
#include "builder/output_names.hpp"
#include "host/fs.hpp"
#include "host/set_journal.hpp"
#include "image/codec.hpp"
#include "image/format.hpp"
#include "image/image_error.hpp"

#include <algorithm>

namespace diskorra {
namespace {

// The output is refused before anything is written when the image it plans
// (uncompressed: what a container can take at most) exceeds the free space.
void checkRoomFor(const std::string& output, std::int64_t imageSize, const std::string& noun) {
    const std::string dir = fs::parentPath(output);
    // First: a read-only file system has no free space, and that is not the reason.
    if (fs::onReadOnlyFileSystem(dir))
        throw ImageError(ErrorKind::Refused, "Cannot write " + output + ": " + dir + " is on a read-only file system");
    fs::requireFreeSpace(dir, imageSize, "the " + noun + " takes");
}

// The first bytes of the header area in blocks of one copy chunk (the last
// may be shorter), each a step of progress.
void writeHeader(Stream& image, const std::vector<unsigned char>& header, std::int64_t bytes, ReportSink& sink) {
    const std::int64_t blocks = (bytes + format::kCopyChunk - 1) / format::kCopyChunk;
    sink.setProgressMax(int(blocks));
    sink.setProgressPosition(0);
    for (std::int64_t block = 0; block < blocks; ++block) {
        checkCancelled(sink);
        const std::int64_t at = block * format::kCopyChunk;
        writeBytes(image, header.data() + at, std::size_t(std::min(format::kCopyChunk, bytes - at)));
        sink.setProgressPosition(int(block + 1));
    }
}

} // namespace

WrittenImage writeImage(const ImageContent& content, const std::string& output, const ImageOptions& options,
                        ReportSink& sink, const StreamOpener& open) {
    const ImagePlan plan = planImage(content.table, content.data, output);
    sink.setTotalBytes(plan.fileBytes);
    sink.setTotalFiles(plan.fileCount);
    checkCancelled(sink);
    if (options.checkFreeSpace) checkRoomFor(output, plan.imageSize, content.noun);

    // A commit of this set that a stopped run left is made whole first, and
    // what stopped runs left beside it goes.
    std::vector<std::string> alongside;
    if (options.companion) alongside.push_back(options.companion->path);
    repairSet(output, open, alongside);

    const OutputFormat& target = options.format;
    const bool numbered = numberedParts(target, plannedParts(target, plan.imageSize));
    const OpenMode mode = options.replace ? OpenMode::Replace : OpenMode::New;
    std::unique_ptr<Stream> first;
    auto writer = makeImageWriter(target, plan.imageSize, output, [&](int part) {
        return part == 1 && first ? std::move(first) : open(outputPartPath(output, numbered, part), mode);
    });
    // The first part is opened before anything is written, so that an output
    // that cannot be created fails as the opener names it.
    first = open(outputPartPath(output, numbered, 1), mode);

    sink.setStatus("Writing ISO Header to Image.");
    sink.setDetail("Writing ISO Header to Image.");
    sink.refresh();
    try {
        const std::uint32_t volumeSectors = std::uint32_t(plan.imageSize / format::kSectorSize);
        const tLayer& root = content.table.Layers[1];
        writeHeader(*writer, headerArea(root.TableSector, root.DirSize, content.fileTime, volumeSectors),
                    plan.headerBytes, sink);
        BodyWriter body(*writer, content.table, sink, content.data);
        if (content.table.Layout == TableLayout::Keep)
            body.writeInPlace(plan.keptOrder);
        else
            body.writeLayer(1);
        padTo(*writer, format::kImageSizeMultiple, format::kDataFill);
    } catch (const ImageError&) {
        // The part that failed and why, rather than the writer's own short write.
        writer->throwFailure();
        throw;
    }
    if (writer->position() != plan.imageSize)
        throw ImageError(ErrorKind::Refused, "Cannot write " + output + ": the image came out " + std::to_string(writer->position()) +
                         " bytes long instead of the " + std::to_string(plan.imageSize) + " planned");
    checkCancelled(sink);
    writer->finish();
    checkCancelled(sink);
    const int parts = writer->parts();
    if (options.companion) {
        const std::string text = options.companion->contents(writer->finishedParts());
        checkCancelled(sink);
        std::unique_ptr<Stream> companion = open(options.companion->path, mode);
        if (companion->write(text.data(), text.size()) != text.size())
            throw ImageError(ErrorKind::Host, "Cannot write to file " + options.companion->path, companion->lastError());
        writer->keepAlongside(std::move(companion));
    }
    if (numbered || options.companion) {
        // The parts take their places as one set, with the older set's extra parts going with it.
        std::vector<std::string> beyond = partsBeyond(output, target, parts);
        if (!beyond.empty() && !options.replace)
            throw ImageError(ErrorKind::Refused, "Cannot write " + output + ": " + beyond.front() +
                             " would be read as a part of it, and is not to be replaced");
        SetJournal journal(output, std::move(beyond), open);
        writer->commit(&journal); // the companion, when there is one, in the same set
    } else {
        writer->commit(); // one file: its rename is whole by itself
    }
    WrittenImage written{{}, plan.fileCount, plan.fileBytes};
    for (int part = 1; part <= parts; ++part) written.parts.push_back(outputPartPath(output, numbered, part));
    return written;
}

} // namespace diskorra
