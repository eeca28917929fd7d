// The convert driver: read the tree, lay the new image out without writing
// it, then write it front to back through the output's writer.
#include "builder/convert_image.hpp"

#include "builder/body_writer.hpp"
#include "builder/build_time.hpp"
#include "builder/image_finish.hpp"
#include "builder/image_layers.hpp"
#include "builder/output_names.hpp"
#include "host/fs.hpp"
#include "image/codec.hpp"
#include "image/figures.hpp"
#include "image/format.hpp"
#include "image/image_error.hpp"
#include "image/image_walk.hpp"
#include "image/open_image.hpp"

#include <algorithm>

namespace diskorra {
namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// A stream that only counts: the planning run writes into it.
class PositionStream : public Stream {
public:
    std::size_t read(void*, std::size_t) override { return 0; }
    std::size_t write(const void*, std::size_t count) override {
        position_ += std::int64_t(count);
        size_ = std::max(size_, position_);
        return count;
    }
    bool seek(std::int64_t position) override {
        if (position < 0) return false;
        position_ = position;
        size_ = std::max(size_, position_);
        return true;
    }
    std::int64_t position() const override { return position_; }
    std::int64_t size() const override { return size_; }
    std::uint8_t attributes() const override { return 0; }
    const std::string& path() const override { return path_; }
    std::string lastError() const override { return {}; }

private:
    std::int64_t position_ = 0, size_ = 0;
    std::string path_ = "the planned image";
};

// One file's data inside the input image, read as a stream of its own.
class FileInImage : public Stream {
public:
    FileInImage(Stream& image, const tFILE& file, const std::string& imageName)
        : image_(image), start_(file.SourceOffset), size_(std::int64_t(file.ScanSize)),
          attributes_(file.Attributes), path_(file.Path + " in " + imageName) {}

    std::size_t read(void* buffer, std::size_t count) override {
        const auto n = std::size_t(std::min<std::int64_t>(std::int64_t(count), size_ - position_));
        if (n == 0 || !image_.seek(start_ + position_)) return 0;
        const std::size_t got = image_.read(buffer, n);
        if (got < n) error_ = image_.lastError();
        position_ += std::int64_t(got);
        return got;
    }
    std::size_t write(const void*, std::size_t) override { return 0; }
    bool seek(std::int64_t position) override {
        if (position < 0) return false;
        position_ = position;
        return true;
    }
    std::int64_t position() const override { return position_; }
    std::int64_t size() const override { return size_; }
    std::uint8_t attributes() const override { return attributes_; }
    const std::string& path() const override { return path_; }
    std::string lastError() const override { return error_; }

private:
    Stream& image_;
    std::int64_t start_, size_, position_ = 0;
    std::uint8_t attributes_;
    std::string path_, error_;
};

// The input image as the body writer's source: data and attribute bytes as read.
class ImageDataSource : public DataSource {
public:
    ImageDataSource(Stream& image, const std::string& imageName) : image_(image), imageName_(imageName) {}
    std::unique_ptr<Stream> openFile(const tFILE& file) override {
        return std::make_unique<FileInImage>(image_, file, imageName_);
    }
    std::uint8_t directoryAttributes(const tFILE& dir) override { return dir.Attributes; }

private:
    Stream& image_;
    const std::string& imageName_;
};

// Lays the body out as the real run will, so that every table can be
// written whole and the size is known before the first byte goes out.
std::int64_t planImage(LayerTable& table, DataSource& data) {
    PositionStream planned;
    NullReportSink quiet;
    planned.seek(format::sectorOffset(format::kRootTableSector));
    BodyWriter writer(planned, table, quiet, data);
    writer.planOnly();
    writer.writeLayer(1);
    padTo(planned, format::kImageSizeMultiple, format::kDataFill);
    return planned.position();
}

std::int64_t fileBytes(const LayerTable& table) {
    std::int64_t total = 0;
    for (std::uint32_t L = 1; L <= table.LayerCount; ++L)
        for (const tFILE& f : table.Layers[L].Files)
            if (!f.IsDir) total += std::int64_t(f.ScanSize);
    return total;
}

// The output is refused before anything is written when the image it plans
// (uncompressed: what a container can take at most) exceeds the free space.
void checkRoomFor(const std::string& output, std::int64_t imageSize) {
    const std::string dir = fs::parentPath(output);
    const std::optional<std::int64_t> free = fs::freeSpace(dir);
    if (free && imageSize > *free)
        throw ImageError("Not enough free space in " + dir + ": the converted image takes " + groupedCount(imageSize) +
                         " bytes and only " + groupedCount(*free) + " bytes are free");
}

} // namespace

std::vector<std::string> convertImage(const std::string& input, const std::string& output,
                                      const ConvertOptions& options, ReportSink& sink, const StreamOpener& open) {
    sink.setStatus("Reading Image " + quoted(input) + ".");
    sink.refresh();
    OpenedImage image = openImage(input, open);
    ImageWalk walk(*image.stream, requireVolume(image));
    LayerTable table = layersOfImage(walk, input, options.layout);
    ImageDataSource data(*image.stream, input);
    const std::int64_t imageSize = planImage(table, data);
    const std::uint64_t fileTime = fixedFileTime().value_or(walk.volume().fileTime);
    sink.setTotalBytes(fileBytes(table));
    checkCancelled(sink);
    if (options.checkFreeSpace) checkRoomFor(output, imageSize);

    sink.setStatus("Writing ISO Header to Image.");
    sink.setDetail("Writing ISO Header to Image.");
    sink.refresh();
    const bool plain = options.format.kind == ContainerKind::Plain;
    const bool numbered = numberedParts(options.format, plain ? plainPartCount(options.format, imageSize) : 1);
    auto writer = makeImageWriter(options.format, imageSize, output, [&](int part) {
        return open(outputPartPath(output, numbered, part), OpenMode::Replace);
    });
    try {
        const std::vector<unsigned char> header = headerArea(table.Layers[1].DirSize, fileTime, imageSize);
        writeBytes(*writer, header.data(), header.size());
        BodyWriter(*writer, table, sink, data).writeLayer(1);
        padTo(*writer, format::kImageSizeMultiple, format::kDataFill);
    } catch (const ImageError&) {
        writer->throwFailure(); // the part that failed and why, rather than the writer's short write
        throw;
    }
    if (writer->position() != imageSize)
        throw ImageError("Cannot write " + output + ": the image came out " + std::to_string(writer->position()) +
                         " bytes long instead of the " + std::to_string(imageSize) + " planned");
    checkCancelled(sink);
    writer->finish();
    checkCancelled(sink);
    writer->commit();
    const int parts = writer->parts();
    removeStaleParts(output, options.format, parts);
    std::vector<std::string> written;
    for (int part = 1; part <= parts; ++part) written.push_back(outputPartPath(output, numbered, part));
    return written;
}

} // namespace diskorra
