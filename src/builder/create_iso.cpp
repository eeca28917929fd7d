// The build driver: the scan of the content root, then the writing pipeline.
#include "builder/create_iso.hpp"

#include "builder/build_time.hpp"
#include "builder/content_scan.hpp"
#include "builder/output_names.hpp"
#include "host/fs.hpp"
#include "image/image_error.hpp"

namespace diskorra {
namespace {

// An existing output inside the content root would be listed as a source,
// yet it cannot be read while it is being written. Refusing it here, with the
// text the failed open would give, keeps the old image.
void refuseOutputAsSource(const LayerTable& table, const std::string& output, const OutputFormat& format) {
    for (const std::string& name : possibleOutputFiles(output, format)) {
        const auto target = fs::fileId(name);
        if (!target) continue;
        for (std::uint32_t L = 1; L <= table.LayerCount; ++L)
            for (const tFILE& f : table.Layers[L].Files)
                if (!f.IsDir && f.Id == *target)
                    throw ImageError(ErrorKind::Refused, "Cannot open file " + f.Path,
                                     "it is the target image, which lies in the content root");
    }
}

} // namespace

WrittenImage buildImage(const std::string& contentRoot, const std::string& output, const ImageOptions& options,
                        ReportSink& sink, const StreamOpener& open) {
    if (options.layout == TableLayout::Keep)
        throw ImageError(ErrorKind::Refused, "Cannot build " + output + ": a folder has no layout to keep (only a converted image has)");
    const std::uint64_t fileTime = buildFileTime();
    sink.setStatus("Analyzing Root Directory.");
    sink.refresh();
    LayerTable table = scanContentRoot(contentRoot, options.layout);
    refuseOutputAsSource(table, output, options.format);
    HostDataSource data(open);
    return writeImage({table, data, fileTime, "built image"}, output, options, sink, open);
}

void createISO(const std::string& imagePath, const std::string& contentRoot, ReportSink& sink,
               const StreamOpener& open, TableLayout layout) {
    ImageOptions options;
    options.layout = layout;
    options.checkFreeSpace = false;
    buildImage(contentRoot, imagePath, options, sink, open);
}

} // namespace diskorra
