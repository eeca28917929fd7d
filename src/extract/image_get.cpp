// Getting named entries out of an image: a first walk finds what the paths
// name and the directories on the way to them, a second one, the tree writer's,
// writes the named entries and everything below them, entering only the
// directories it needs.
#include "extract/image_get.hpp"

#include "extract/read_block.hpp"
#include "host/fs.hpp"
#include "host/target_directory.hpp"
#include "image/codec.hpp"
#include "image/cp1252.hpp"
#include "image/image_error.hpp"

#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace diskorra {
namespace {

// A path inside the image as the console compares it: each name upper-cased
// in Windows-1252, joined by '/'; nullopt when a name has no Windows-1252 form.
std::optional<std::string> lookupKey(const std::string& path) {
    std::string key;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) {
            std::optional<std::string> name = utf8ToCp1252(std::string_view(path).substr(start, end - start));
            if (!name) return std::nullopt;
            key += (key.empty() ? "" : "/") + nameOrderKey(*name);
        }
        start = end + 1;
    }
    return key;
}

std::string noSuchEntry(const std::string& imagePath, const std::string& path) {
    return "No such file or directory in " + imagePath + ": " + path;
}

// What each path looks up; a path that cannot name anything fails before the image is walked.
std::map<std::string, std::string> lookupKeys(const std::string& imagePath, const std::vector<std::string>& paths) {
    std::map<std::string, std::string> wanted;
    for (const std::string& path : paths) {
        std::optional<std::string> key = lookupKey(path);
        if (!key) throw ImageError(ErrorKind::Refused, noSuchEntry(imagePath, path));
        wanted.emplace(*key, path);
    }
    return wanted;
}

} // namespace

// The first walk: which entries the paths name, and the directories on the way to them.
class ImageGet::Resolver final : public ImageVisitor {
public:
    explicit Resolver(ImageGet& get) : get_(get) {}

    void onEntry(const WalkEntry&) override { checkCancelled(get_.sink_); }
    void onFile(const WalkEntry& e) override { match(e); }
    bool enterDirectory(const WalkEntry& e) override {
        match(e);
        keys_.push_back(keyOf(e));
        dirs_.push_back(e.recordPosition);
        return true;
    }
    void leaveDirectory(const WalkEntry&) override {
        keys_.pop_back();
        dirs_.pop_back();
    }

    std::set<std::string> found; // keys of wanted that matched

private:
    std::string keyOf(const WalkEntry& e) const {
        std::string name = nameOrderKey(e.record.FileName);
        return keys_.empty() ? name : keys_.back() + "/" + name;
    }
    void match(const WalkEntry& e) {
        std::string key = keyOf(e);
        if (!get_.wanted_.count(key)) return;
        found.insert(key);
        if (get_.selection_.named->insert(e.recordPosition).second) get_.named_.push_back({e.hostName, e.isDirectory});
        get_.selection_.onTheWay.insert(dirs_.begin(), dirs_.end());
        if (!e.isDirectory && !get_.firstFile_) get_.firstFile_ = e;
    }

    ImageGet& get_;
    std::vector<std::string> keys_;  // key of each directory being walked
    std::vector<std::int64_t> dirs_; // record position of each directory being walked
};

ImageGet::ImageGet(SourceImage& image, const std::vector<std::string>& paths, ReportSink& sink)
    : image_(image), imagePath_(image.walked().opened().path), wanted_(lookupKeys(imagePath_, paths)), sink_(sink) {
    selection_.named.emplace();
    Resolver resolver(*this);
    image_.walked().newWalk().run(resolver);
    for (const auto& [key, path] : wanted_) {
        if (key.empty()) throw ImageError(ErrorKind::Refused, "The root of " + imagePath_ + " is not a file or directory to get; use extract");
        if (!resolver.found.count(key)) throw ImageError(ErrorKind::Refused, noSuchEntry(imagePath_, path));
    }
}

void ImageGet::refuseReservedNames() const {
    for (const NamedEntry& entry : named_)
        if (fs::hostReservesName(entry.name))
            throw ImageError(ErrorKind::Refused, "Cannot get \"" + entry.name + "\" from " + imagePath_,
                             "the host system reserves the name; extract skips it too");
}

TreeWritten ImageGet::copyInto(const std::string& dir) {
    refuseReservedNames();
    TargetDirectory target(dir);
    target.keepOff(image_.files());
    WalkedImage& walked = image_.walked();
    return writeTree(walked.newWalk(), *walked.opened().source, std::move(target), sink_, selection_);
}

void ImageGet::readFile(const std::function<void(const unsigned char*, std::size_t)>& block) {
    if (!firstFile_) throw std::logic_error("ImageGet::readFile: no file was named");
    std::vector<unsigned char> buffer(kReadBlock);
    image_.walked().newWalk().forEachDataBlock(*firstFile_, buffer, [&](const unsigned char* data, std::size_t n) {
        block(data, n);
        checkCancelled(sink_);
    });
}

} // namespace diskorra
