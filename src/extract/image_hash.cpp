#include "extract/image_hash.hpp"

#include "extract/read_block.hpp"

#include <memory>
#include <vector>

namespace diskorra {
namespace {

class Hasher final : public ImageVisitor {
public:
    Hasher(ImageWalk& walk, DigestAlgorithm algorithm, ReportSink& sink,
           const std::function<void(const std::string&, const std::string&)>& onFile)
        : walk_(walk), algorithm_(algorithm), sink_(sink), onFile_(onFile), buffer_(kReadBlock) {}

    void onFile(const WalkEntry& e) override {
        checkCancelled(sink_);
        std::unique_ptr<Digest> digest = makeDigest(algorithm_);
        walk_.forEachDataBlock(e, buffer_, [&](const unsigned char* data, std::size_t n) {
            digest->update(data, n);
            checkCancelled(sink_);
        });
        onFile_(e.hostPath, digest->finishHex());
    }

private:
    ImageWalk& walk_;
    DigestAlgorithm algorithm_;
    ReportSink& sink_;
    const std::function<void(const std::string&, const std::string&)>& onFile_;
    std::vector<unsigned char> buffer_;
};

} // namespace

void hashImage(ImageWalk& walk, DigestAlgorithm algorithm, ReportSink& sink,
               const std::function<void(const std::string& path, const std::string& hex)>& onFile) {
    Hasher hasher(walk, algorithm, sink, onFile);
    walk.run(hasher);
}

} // namespace diskorra
