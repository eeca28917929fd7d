// Opening an image: which files hold it (one file or the parts of a split
// set), then which kind the first part's content says they are.
#include "image/sector_source.hpp"

#include "image/container_kinds.hpp"
#include "image/image_error.hpp"
#include "image/part_names.hpp"

#include <map>

namespace diskorra {
namespace {

std::unique_ptr<Stream> tryOpen(const std::string& path, const StreamOpener& open) {
    try {
        return open(path, OpenMode::Read);
    } catch (const ImageError&) {
        return nullptr;
    }
}

// While a set's journal is there, its parts may be part old set and part new.
void refuseUnfinishedSet(const PartName& name, const StreamOpener& open) {
    const std::string set = name.setPath();
    const std::string journal = setJournalPath(set);
    if (tryOpen(journal, open))
        throw ImageError(ErrorKind::Refused, "Cannot read image " + set + ": the replacement of its parts was stopped part-way (" + journal +
                         " is still there), so they may be part old and part new; \"diskorra-cli repair " + set +
                         "\" makes the set whole again");
}

Part makePart(std::string path, std::unique_ptr<Stream> stream) {
    std::int64_t size = stream->size();
    return Part{std::move(path), std::move(stream), size};
}

} // namespace

std::unique_ptr<SectorSource> openSectorSource(const std::string& path, const StreamOpener& open) {
    // Each file is opened once and held from then on: files are held
    // exclusively, so one looked at while the set is found cannot be opened again.
    std::map<std::string, std::unique_ptr<Stream>> opened;
    auto present = [&](const std::string& file) {
        auto at = opened.find(file);
        if (at == opened.end()) at = opened.emplace(file, tryOpen(file, open)).first;
        return at->second != nullptr;
    };
    const SplitSet set = findSplitSet(path, present);
    if (!set.missing.empty()) throw ImageError(ErrorKind::Corrupt, "Corrupt image " + path + ": part " + set.missing + " is missing");
    std::vector<Part> parts;
    for (const std::string& part : set.parts) parts.push_back(makePart(part, std::move(opened[part])));
    const bool numbered = !parts.empty();
    if (numbered) {
        refuseUnfinishedSet(*parsePartName(parts.front().path), open);
    } else {
        std::unique_ptr<Stream>& file = opened[path];
        parts.push_back(makePart(path, file ? std::move(file) : open(path, OpenMode::Read))); // throws the opener's own message
    }
    opened.clear(); // what was looked at and is no part goes before the parts are read
    return openContainer(PartSet(path, std::move(parts), numbered));
}

} // namespace diskorra
