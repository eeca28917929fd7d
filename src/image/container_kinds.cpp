// The records of the kinds, and what goes through all of them.
#include "image/container_kinds.hpp"

#include "image/container_format.hpp"
#include "image/container_sources.hpp"
#include "image/container_writers.hpp"
#include "image/format.hpp"
#include "image/image_error.hpp"
#include "image/part_names.hpp"

#include <cstring>
#include <limits>

namespace diskorra {
namespace {

// A plain image is whatever no container claims.
int plainBid(const unsigned char*, std::size_t) { return 1; }

// A matching magic bids 2, which beats the 1 plainBid gives to everything. Fewer than four bytes
// bid 0, so a tiny file opens as plain.
int cciBid(const unsigned char* first, std::size_t n) {
    return n >= sizeof format::kCciMagic && std::memcmp(first, format::kCciMagic, sizeof format::kCciMagic) == 0 ? 2 : 0;
}

// Only the magic counts here, so a CISO file of another version bids 2 as well and goes to
// makeCsoSource, not to the plain reader.
int csoBid(const unsigned char* first, std::size_t n) {
    return n >= sizeof format::kCsoMagic && std::memcmp(first, format::kCsoMagic, sizeof format::kCsoMagic) == 0 ? 2 : 0;
}

std::unique_ptr<ImageWriter> writePlain(const OutputFormat& format, std::int64_t, const std::string& description,
                                        PartOpener openPart) {
    // Tested before split is looked at, so it holds for unsplit output too. With 2048-byte
    // sectors, a splitAt of 5000 leaves 904 over and is refused, while 0 passes.
    if (format.splitAt % format::kSectorSize != 0)
        throw ImageError(ErrorKind::Refused, "Cannot write " + description + ": parts of a plain image must be whole sectors");
    // An unsplit image is one part of any size.
    return makePlainWriter(format.split ? format.splitAt : std::numeric_limits<std::int64_t>::max(), description,
                           std::move(openPart));
}

// Changes A to Z only, whatever the locale; bytes of non-ASCII characters stay as they are.
std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

} // namespace

// Plain must stay first, since recordOf falls back to the front record. The fields are filled by
// position, so a new one in ContainerRecord has to be added at the same place in each row.
const std::vector<ContainerRecord>& containerKinds() {
    static const std::vector<ContainerRecord> kinds = {
        {ContainerKind::Plain, "plain", "iso", "plain image", "a plain image", plainBid, makePlainSource, writePlain, SplitStyle::Parts,
         kSplitPartSize, 1},
        {ContainerKind::Cci, "cci", "cci", "CCI", "CCI", cciBid, makeCciSource, makeCciWriter, SplitStyle::Slices, kCciSliceStart, 1},
        {ContainerKind::Cso, "cso", "cso", "CSO", "CSO", csoBid, makeCsoSource, makeCsoWriter, SplitStyle::Records,
         kSplitPartSize, format::kCsoPartMultiple},
    };
    return kinds;
}

const ContainerRecord& recordOf(ContainerKind kind) {
    for (const ContainerRecord& record : containerKinds())
        if (record.kind == kind) return record;
    return containerKinds().front();
}

std::optional<ContainerKind> kindOfExtension(const std::string& path) {
    const std::optional<std::string> ext = extensionOfPath(path);
    if (!ext) return std::nullopt;
    for (const ContainerRecord& record : containerKinds())
        if (lowerAscii(*ext) == record.extension) return record.kind;
    return std::nullopt;
}

std::string extensionOf(ContainerKind kind) { return std::string(".") + recordOf(kind).extension; }

// The first bytes are read before parts is moved into the chosen record's open, which then owns
// the set.
std::unique_ptr<SectorSource> openContainer(PartSet parts) {
    unsigned char first[kBidBytes] = {};
    const std::size_t n = parts.read(0, 0, first, sizeof first);
    const ContainerRecord* best = nullptr;
    int highest = 0;
    for (const ContainerRecord& record : containerKinds()) {
        const int bid = record.bid(first, n);
        // The strict comparison means a bid of 0 is never chosen and a tie goes to the earlier
        // record.
        if (bid > highest) best = &record, highest = bid;
    }
    return (best ? *best : recordOf(ContainerKind::Plain)).open(std::move(parts));
}

// Only byte-range parts change the name; a CSO in three parts is still "cso".
std::string containerName(const ContainerInfo& container) {
    const ContainerRecord& record = recordOf(container.kind);
    return record.splits == SplitStyle::Parts && container.parts > 1 ? "split" : record.name;
}

// For a plain image the count alone decides, so a split one that fits in a single part gets no
// number. A split CCI or CSO is numbered even when it ends up as one part.
bool numberedParts(const OutputFormat& format, int parts) {
    return recordOf(format.kind).splits == SplitStyle::Parts ? parts > 1 : format.split;
}

int plannedParts(const OutputFormat& format, std::int64_t imageSize) {
    const ContainerRecord& record = recordOf(format.kind);
    if (record.splits != SplitStyle::Parts || !format.split) return 1;
    const std::int64_t partSize = format.splitAt > 0 ? format.splitAt : record.splitAt;
    // Rounds up: 10000 bytes in parts of 4096 give 14095 / 4096 = 3. An image of exactly one
    // part's size, or an empty one, gives 1.
    return imageSize <= partSize ? 1 : int((imageSize + partSize - 1) / partSize);
}

} // namespace diskorra
