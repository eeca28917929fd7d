// The build driver: scan, first pass (header area and body), second pass
// (descriptors and links), both on one new file that replaces the target only
// once it is complete.
#include "builder/create_iso.hpp"

#include "builder/body_writer.hpp"
#include "builder/build_time.hpp"
#include "builder/content_scan.hpp"
#include "builder/image_finish.hpp"
#include "image/codec.hpp"
#include "image/format.hpp"
#include "host/fs.hpp"
#include "image/image_error.hpp"

#include <vector>

namespace diskorra {
namespace {

class IsoBuild {
public:
    IsoBuild(const std::string& imagePath, const std::string& contentRoot, ReportSink& sink, const StreamOpener& open,
             TableLayout layout)
        : imagePath_(imagePath), contentRoot_(contentRoot), sink_(sink), open_(open), layout_(layout) {}

    void run() {
        const std::uint64_t fileTime = buildFileTime();
        sink_.setStatus("Analyzing Root Directory.");
        sink_.refresh();
        table_ = scanContentRoot(contentRoot_, layout_);
        refuseImageAsSource();
        sink_.setTotalBytes(totalFileBytes());
        sink_.setTotalFiles(fileCount());
        checkCancelled(sink_);
        std::unique_ptr<Stream> image = open_(imagePath_, OpenMode::Replace);
        const std::int64_t imageSize = writeFirstPass(*image);
        writeSecondPass(*image, fileTime, imageSize);
        checkCancelled(sink_);
        image->commit();
    }

private:
    // An existing target image inside the content root would be listed as a
    // source, yet it cannot be read while it is being written. Refusing it
    // here, with the text the failed open would give, keeps the old image.
    void refuseImageAsSource() const {
        auto target = fs::fileId(imagePath_);
        if (!target) return;
        for (std::uint32_t L = 1; L <= table_.LayerCount; ++L)
            for (const tFILE& f : table_.Layers[L].Files)
                if (!f.IsDir && f.Id == *target)
                    throw ImageError("Cannot open file " + f.Path, "it is the target image, which lies in the content root");
    }

    std::int64_t totalFileBytes() const {
        std::int64_t total = 0;
        for (std::uint32_t L = 1; L <= table_.LayerCount; ++L)
            for (const tFILE& f : table_.Layers[L].Files)
                if (!f.IsDir) total += std::int64_t(f.ScanSize);
        return total;
    }

    std::int64_t fileCount() const {
        std::int64_t count = 0;
        for (std::uint32_t L = 1; L <= table_.LayerCount; ++L)
            for (const tFILE& f : table_.Layers[L].Files)
                if (!f.IsDir) ++count;
        return count;
    }

    std::int64_t writeFirstPass(Stream& image) {
        sink_.setStatus("Writing ISO Header to Image.");
        sink_.setDetail("Writing ISO Header to Image.");
        sink_.refresh();
        const std::vector<unsigned char> zeros(std::size_t(format::kCopyChunk), 0);
        sink_.setProgressMax(int(format::kHeaderBlocks));
        sink_.setProgressPosition(0);
        for (int block = 1; block <= format::kHeaderBlocks; ++block) {
            checkCancelled(sink_);
            writeBytes(image, zeros.data(), zeros.size());
            sink_.setProgressPosition(block);
        }
        HostDataSource data(open_);
        BodyWriter(image, table_, sink_, data).writeLayer(1);
        padTo(image, format::kImageSizeMultiple, 0x00);
        return image.position();
    }

    void writeSecondPass(Stream& image, std::uint64_t fileTime, std::int64_t imageSize) {
        writeDescriptors(image, table_.Layers[1].DirSize, fileTime, imageSize);
        linkEntries(image, table_);
    }

    const std::string& imagePath_;
    const std::string& contentRoot_;
    ReportSink& sink_;
    const StreamOpener& open_;
    TableLayout layout_;
    LayerTable table_;
};

} // namespace

void createISO(const std::string& imagePath, const std::string& contentRoot, ReportSink& sink,
               const StreamOpener& open, TableLayout layout) {
    IsoBuild(imagePath, contentRoot, sink, open, layout).run();
}

} // namespace diskorra
