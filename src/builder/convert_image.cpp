// The convert driver: the walk of the input image, then the writing pipeline.
#include "builder/convert_image.hpp"

#include "builder/build_time.hpp"
#include "builder/image_layers.hpp"
#include "image/image_walk.hpp"
#include "image/open_image.hpp"

#include <algorithm>

namespace diskorra {
namespace {

// Rewrites an existing image by feeding its own tree and file data to the writing pipeline that
// folder builds use. The walk of the input yields a layer table, and a data source then serves
// each file as a window onto the input's stream. File data is read only when the writer asks for
// it, so the input must stay open until writing returns. Both entry points report the status first
// and then share one conversion routine.
std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// One file's data inside the input image, read as a stream of its own.
class FileInImage : public Stream {
public:
    // The window is SourceOffset and ScanSize from the walk; the image stream is borrowed and must
    // outlive this object.
    FileInImage(Stream& image, const tFILE& file)
        : image_(image), start_(file.SourceOffset), size_(std::int64_t(file.ScanSize)), attributes_(file.Attributes),
          path_(file.Path) {}

    std::size_t read(void* buffer, std::size_t count) override {
        const auto n = std::size_t(std::min<std::int64_t>(std::int64_t(count), size_ - position_));
        // The image stream is shared, so its position may have been moved since the last call;
        // seeking before each read makes this object's own position the one that counts.
        if (n == 0 || !image_.seek(start_ + position_)) return 0;
        const std::size_t got = image_.read(buffer, n);
        // Set only when the image itself comes up short, so reaching the end of the file leaves
        // the error text empty.
        if (got < n) error_ = image_.lastError();
        position_ += std::int64_t(got);
        return got;
    }
    // The input is never modified: nothing is accepted, whatever the count.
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

// The input image as the source of the data: files and attribute bytes as read.
class ImageDataSource : public DataSource {
public:
    explicit ImageDataSource(Stream& image) : image_(image) {}
    std::unique_ptr<Stream> openFile(const tFILE& file) override { return std::make_unique<FileInImage>(image_, file); }
    std::uint8_t fileAttributes(const tFILE& file) override { return file.Attributes; }
    std::uint8_t directoryAttributes(const tFILE& dir) override { return dir.Attributes; }

private:
    Stream& image_;
};

void sayReading(const std::string& input, ReportSink& sink) {
    sink.setStatus("Reading Image " + quoted(input) + ".");
    sink.refresh();
}

WrittenImage convertWalked(WalkedImage& image, const std::string& output, const ImageOptions& options,
                           ReportSink& sink, const StreamOpener& open) {
    // The table is complete before writeImage is called, so an input whose tree is refused here
    // leaves no output behind.
    LayerTable table = layersOfImage(image.newWalk(), image.opened().path, options.layout);
    ImageDataSource data(*image.opened().stream);
    // SOURCE_DATE_EPOCH wins when set; otherwise the new image carries the input's recorded time,
    // not the current clock.
    const std::uint64_t fileTime = fixedFileTime().value_or(image.volume().fileTime);
    return writeImage({table, data, fileTime, "converted image"}, output, options, sink, open);
}

} // namespace

WrittenImage convertImage(WalkedImage& input, const std::string& output, const ImageOptions& options,
                          ReportSink& sink, const StreamOpener& open) {
    sayReading(input.opened().path, sink);
    return convertWalked(input, output, options, sink, open);
}

WrittenImage convertImage(const std::string& input, const std::string& output, const ImageOptions& options,
                          ReportSink& sink, const StreamOpener& open) {
    // Reported before the image is opened, so the status already names the input if opening it
    // takes long or throws.
    sayReading(input, sink);
    WalkedImage image(input, open);
    return convertWalked(image, output, options, sink, open);
}

} // namespace diskorra
