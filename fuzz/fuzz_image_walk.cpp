// Fuzz target over the image walk: lists the input image and extracts it into a
// scratch folder through the real extractor. A crash, a hang, a leak, an
// exception other than ImageError, a file created outside the target, or an
// extraction reported as done whose tree differs from the listing is a finding.
#include "fuzz_image.hpp"

#include "extract/extract_iso.hpp"
#include "extract/image_reader.hpp"
#include "host/file_stream.hpp"
#include "image/image_error.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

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

// An extraction reported as done must have made exactly what the listing shows.
void checkTreeMatches(const std::string& target, const std::map<std::string, diskorra::ListedEntry>& listed) {
    namespace stdfs = std::filesystem;
    std::size_t found = 0;
    for (const auto& entry : stdfs::recursive_directory_iterator(target)) {
        std::string path = stdfs::relative(entry.path(), target).string();
        auto it = listed.find(path);
        bool same = it != listed.end() && it->second.isDirectory == entry.is_directory() &&
                    (entry.is_directory() || entry.file_size() == it->second.size);
        if (!same) {
            std::fprintf(stderr, "extracted %s does not match the listing\n", path.c_str());
            std::abort();
        }
        ++found;
    }
    if (found != listed.size()) {
        std::fprintf(stderr, "extracted %zu entries, listed %zu\n", found, listed.size());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace diskorra;
    auto& workspace = fuzz::Workspace::instance();
    const std::string& image = workspace.writeImage(fuzz::layoutOf(data, size));

    std::map<std::string, ListedEntry> listed;
    bool listedOnce = true; // a path listed twice is overwritten on disk; its sizes cannot be compared
    bool listOk = true;
    try {
        WalkedImage opened(image, fileStreamOpener());
        listImage(opened, [&](const ListedEntry& entry) { listedOnce = listed.emplace(entry.path, entry).second && listedOnce; });
    } catch (const ImageError&) {
        listOk = false;
    }

    CountingSink sink;
    const std::string& target = workspace.freshTarget();
    bool extracted = false;
    try {
        extractISO(image, target, sink);
        extracted = true;
    } catch (const ImageError&) {
    }
    if (extracted && listOk && listedOnce) checkTreeMatches(target, listed);
    workspace.checkAndClean();
    return 0;
}
