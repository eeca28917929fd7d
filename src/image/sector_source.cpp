// Opening an image: which files hold it (one file or the parts of a split
// set), then which kind the first part's content says they are.
#include "image/sector_source.hpp"

#include "image/container_format.hpp"
#include "image/container_sources.hpp"
#include "image/image_error.hpp"
#include "image/part_names.hpp"

#include <cstring>
#include <optional>

namespace diskorra {
namespace {

std::unique_ptr<Stream> tryOpen(const std::string& path, const StreamOpener& open) {
    try {
        return open(path, OpenMode::Read);
    } catch (const ImageError&) {
        return nullptr;
    }
}

// Part n of a set, its extension in any case; nullptr when there is none.
std::unique_ptr<Stream> tryOpenPart(const PartName& name, int n, std::string& found, const StreamOpener& open) {
    for (std::string& path : name.pathsInAnyCase(n)) {
        if (auto stream = tryOpen(path, open)) {
            found = std::move(path);
            return stream;
        }
    }
    return nullptr;
}

Part makePart(std::string path, std::unique_ptr<Stream> stream) {
    std::int64_t size = stream->size();
    return Part{std::move(path), std::move(stream), size};
}

// The parts of the set named, from part 1 on until one is missing. held is
// the stream of part heldNumber, already open (files are held exclusively, so
// it cannot be opened twice).
std::vector<Part> openParts(const std::string& opened, const PartName& name, int heldNumber,
                            std::unique_ptr<Stream> held, const StreamOpener& open) {
    std::vector<Part> parts;
    for (int n = 1;; ++n) {
        std::string path = name.path(n);
        std::unique_ptr<Stream> stream = n == heldNumber ? std::move(held) : tryOpenPart(name, n, path, open);
        if (!stream) {
            // A part missing from the middle: a later one, or the one opened, lies beyond it.
            std::string later;
            if (heldNumber > n || tryOpenPart(name, n + 1, later, open))
                throw ImageError("Corrupt image " + opened + ": part " + path + " is missing");
            break;
        }
        parts.push_back(makePart(std::move(path), std::move(stream)));
    }
    return parts;
}

// While a set's journal is there, its parts may be part old set and part new.
void refuseUnfinishedSet(const PartName& name, const StreamOpener& open) {
    const std::string set = name.setPath();
    const std::string journal = setJournalPath(set);
    if (tryOpen(journal, open))
        throw ImageError("Cannot read image " + set + ": the replacement of its parts was stopped part-way (" + journal +
                         " is still there), so they may be part old and part new; \"diskorra-cli repair " + set +
                         "\" makes the set whole again");
}

} // namespace

std::unique_ptr<SectorSource> openSectorSource(const std::string& path, const StreamOpener& open) {
    std::vector<Part> parts;
    std::unique_ptr<Stream> first = tryOpen(path, open);
    std::optional<PartName> name = parsePartName(path);
    if (first && name) {
        // Any part opens the whole set, as long as the set's first part is there.
        std::string onePath;
        std::unique_ptr<Stream> one = name->number == 1 ? nullptr : tryOpenPart(*name, 1, onePath, open);
        if (name->number == 1 || one) {
            one.reset();
            parts = openParts(path, *name, name->number, std::move(first), open);
        }
    } else if (!first) {
        // NAME.EXT that exists only as NAME.1.EXT, NAME.2.EXT, ...
        const std::string firstPart = firstSplitPart(path);
        if (!firstPart.empty()) {
            const PartName set = *parsePartName(firstPart);
            std::string found;
            if (auto one = tryOpenPart(set, 1, found, open)) parts = openParts(path, set, 1, std::move(one), open);
        }
        if (parts.empty()) first = open(path, OpenMode::Read); // throws the opener's own message
    }
    const bool numbered = !parts.empty();
    if (numbered) refuseUnfinishedSet(*parsePartName(parts.front().path), open);
    if (parts.empty()) parts.push_back(makePart(path, std::move(first)));

    PartSet set(path, std::move(parts), numbered);
    char magic[4] = {};
    if (set.read(0, 0, magic, sizeof magic) == sizeof magic) {
        if (std::memcmp(magic, format::kCciMagic, 4) == 0) return makeCciSource(std::move(set));
        if (std::memcmp(magic, format::kCsoMagic, 4) == 0) return makeCsoSource(std::move(set));
    }
    return makePlainSource(std::move(set));
}

} // namespace diskorra
