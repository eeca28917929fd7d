/*
 * Checks the files of a copy against the SHA-1 list beside them. requireManifestMatch finds the
 * list with manifestBeside, has checkManifest hash each listed file, and turns any problems into
 * one ImageError. checkManifest itself records bad lines, unreadable files and mismatches and goes
 * on, so one bad file does not hide the next.
 */
#include "extract/manifest_check.hpp"

#include "host/digest.hpp"
#include "host/file_stream.hpp"
#include "host/fs.hpp"
#include "image/image_error.hpp"
#include "image/part_names.hpp"

#include <optional>
#include <sstream>

namespace diskorra {

std::string manifestBeside(const std::string& path) {
    const std::optional<PartName> part = parsePartName(path);
    // A part gives way to its set's name first, so that any part leads to the same manifest: the
    // set path dir/game.iso gives dir/game.sha1.
    const std::string set = part ? part->setPath() : path;
    const std::string manifest = fs::joinPath(fs::parentPath(set), fs::stripExtension(fs::baseName(set)) + ".sha1");
    return fs::entryExists(manifest) ? manifest : "";
}

ManifestCheck checkManifest(const std::string& manifest) {
    ManifestCheck check;
    auto in = openFileStream(manifest, OpenMode::Read);
    std::string text(std::size_t(std::max<std::int64_t>(in->size(), 0)), '\0');
    text.resize(in->read(text.data(), text.size()));
    std::istringstream lines(text);
    std::vector<char> buffer(1 << 20);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const std::size_t gap = line.find("  ");
        // A SHA-1 is 40 hex digits, so the first double space must sit at index 40 and the name
        // starts at 42; later double spaces belong to the name. A leading backslash is how sha1sum
        // marks an escaped name, which is not decoded here.
        if (gap != 40 || line.front() == '\\') {
            check.problems.push_back(fs::baseName(manifest) + " line " + std::to_string(number) +
                                     " is not a SHA-1 and a file name");
            continue;
        }
        const std::string name = line.substr(gap + 2);
        const std::string path = fs::joinPath(fs::parentPath(manifest), name);
        try {
            auto file = openFileStream(path, OpenMode::Read);
            auto digest = makeDigest(DigestAlgorithm::Sha1);
            for (std::size_t n; (n = file->read(buffer.data(), buffer.size())) > 0;) digest->update(buffer.data(), n);
            // The loop ends on 0 bytes whether the file ended or failed; without this check a read
            // error would be reported as a differing digest.
            if (!file->lastError().empty()) throw ImageError(ErrorKind::Host, "Cannot read file " + path, file->lastError());
            if (digest->finishHex() == line.substr(0, 40)) ++check.matched;
            else check.problems.push_back(name + " differs from the SHA-1 " + fs::baseName(manifest) + " lists");
        } catch (const ImageError& e) {
            check.problems.push_back(name + ", listed in " + fs::baseName(manifest) + ": " + errorText(e));
        }
    }
    return check;
}

std::optional<ManifestCheck> requireManifestMatch(const std::string& path) {
    const std::string manifest = manifestBeside(path);
    if (manifest.empty()) return std::nullopt;
    ManifestCheck check = checkManifest(manifest);
    // With three problems the message quotes the first and adds "(and 2 more)".
    if (!check.problems.empty())
        throw ImageError(ErrorKind::Corrupt, "Corrupt image " + path + ": " + check.problems.front() +
                                                 (check.problems.size() > 1
                                                      ? " (and " + std::to_string(check.problems.size() - 1) + " more)"
                                                      : ""));
    return check;
}

} // namespace diskorra
