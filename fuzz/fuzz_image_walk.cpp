// Fuzz target over the image walk: lists the input image and extracts it into a
// scratch folder through the real extractor. A crash, a hang, a leak, an
// exception other than ImageError or a file created outside the target is a finding.
#include "fuzz_image.hpp"

#include "extract/extract_iso.hpp"
#include "extract/image_reader.hpp"
#include "image/image_error.hpp"

#include <cstddef>
#include <cstdint>

namespace {

// Makes the sink's strings as a real front end would, so their building is exercised too.
class CountingSink final : public diskorra::ReportSink {
public:
    void setStatus(const std::string& text) override { bytes_ += text.size(); }
    void setDetail(const std::string& text) override { bytes_ += text.size(); }
    void setProgressMax(int max) override { bytes_ += std::size_t(max > 0); }
    void setProgressPosition(int position) override { bytes_ += std::size_t(position > 0); }
    void refresh() override {}
    void notice(const std::string& text, const std::string& caption) override { bytes_ += text.size() + caption.size(); }
    void debugLog(const std::string& text) override { bytes_ += text.size(); }

private:
    std::size_t bytes_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace diskorra;
    auto& workspace = fuzz::Workspace::instance();
    const std::string& image = workspace.writeImage(fuzz::layoutOf(data, size));

    try {
        listImage(image, [](const ListedEntry& entry) { (void)entry.path.size(); });
    } catch (const ImageError&) {
    }

    CountingSink sink;
    try {
        extractISO(image, workspace.freshTarget(), sink);
    } catch (const ImageError&) {
    }
    workspace.checkAndClean();
    return 0;
}
