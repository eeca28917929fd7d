/*
 * Digests an image file by file in a single walk: hashImage runs a Hasher over a new walk, and
 * each file's blocks pass through one reused buffer into a digest of its own. An exception from
 * the walk discards what was gathered, so a caller gets all the digests or none.
 */
#include "extract/image_hash.hpp"

#include "extract/read_block.hpp"

#include <memory>
#include <vector>

namespace diskorra {
namespace {

class Hasher final : public ImageVisitor {
public:
    Hasher(ImageWalk& walk, DigestAlgorithm algorithm, ReportSink& sink)
        : walk_(walk), algorithm_(algorithm), sink_(sink), buffer_(kReadBlock) {}

    void onFile(const WalkEntry& e) override {
        // Also covers a file that delivers no blocks, where the check in the callback below would
        // not run.
        checkCancelled(sink_);
        std::unique_ptr<Digest> digest = makeDigest(algorithm_);
        walk_.forEachDataBlock(e, buffer_, [&](const unsigned char* data, std::size_t n) {
            digest->update(data, n);
            checkCancelled(sink_);
        });
        digests.files.push_back({e.hostPath, digest->finishHex()});
        digests.bytes += e.record.FileSize;
    }

    ImageDigests digests;

private:
    ImageWalk& walk_;
    DigestAlgorithm algorithm_;
    ReportSink& sink_;
    std::vector<unsigned char> buffer_;
};

} // namespace

ImageDigests hashImage(WalkedImage& image, DigestAlgorithm algorithm, ReportSink& sink) {
    ImageWalk& walk = image.newWalk();
    Hasher hasher(walk, algorithm, sink);
    walk.run(hasher);
    return std::move(hasher.digests);
}

} // namespace diskorra
