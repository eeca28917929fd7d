/*
 * Takes split-part names such as game.2.iso apart and finds the files of a set. splitExtension
 * does the cutting: once for an extension, twice for a part, whose number sits before the
 * extension. findSplitSet builds on that and asks the caller's present function which names exist,
 * so nothing here touches the disk itself.
 */
#include "image/part_names.hpp"

#include <algorithm>

namespace diskorra {
namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// The extension of the last path component ("" when it has none), with the stem before its dot.
bool splitExtension(const std::string& path, std::string& stem, std::string& ext) {
    std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == path.size()) return false;
    // A dot in a directory's name is no extension: "a.b/c" has none.
    for (std::size_t i = dot + 1; i < path.size(); ++i)
        if (isSeparator(path[i])) return false;
    if (isSeparator(path[dot - 1])) return false; // a hidden file's name, not an extension
    stem = path.substr(0, dot);
    ext = path.substr(dot + 1);
    return true;
}

} // namespace

std::optional<PartName> parsePartName(const std::string& path) {
    PartName name;
    std::string rest;
    if (!splitExtension(path, rest, name.ext)) return std::nullopt;
    std::string digits;
    if (!splitExtension(rest, name.stem, digits)) return std::nullopt;
    // At most four digits keep stoi in range (1 to 9999), and without leading zeros a number has
    // one spelling. digits is never empty here, since splitExtension refuses a dot at the end.
    if (digits.size() > 4 || digits[0] == '0') return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    name.number = std::stoi(digits);
    return name;
}

std::vector<std::string> PartName::pathsInAnyCase(int n) const {
    std::vector<std::string> paths{path(n)};
    // For "Iso" the candidates are Iso, iso and ISO, in that order; for "iso" the repeat is
    // dropped, leaving two.
    for (bool upper : {false, true}) {
        PartName other = *this;
        for (char& c : other.ext)
            if (upper ? c >= 'a' && c <= 'z' : c >= 'A' && c <= 'Z') c = char(c ^ 0x20);
        std::string candidate = other.path(n);
        if (std::find(paths.begin(), paths.end(), candidate) == paths.end()) paths.push_back(std::move(candidate));
    }
    return paths;
}

std::string firstSplitPart(const std::string& path) {
    PartName set;
    return splitExtension(path, set.stem, set.ext) ? set.path(1) : std::string();
}

std::optional<std::string> extensionOfPath(const std::string& path) {
    std::string stem, ext;
    if (!splitExtension(path, stem, ext)) return std::nullopt;
    return ext;
}

namespace {

// Part n of the set as it is found, its extension in any case; "" when it is not there.
std::string presentPart(const PartName& set, int n, const PartPresent& present) {
    for (std::string& candidate : set.pathsInAnyCase(n))
        if (present(candidate)) return std::move(candidate);
    return {};
}

} // namespace

SplitSet findSplitSet(const std::string& path, const PartPresent& present) {
    std::optional<PartName> set = parsePartName(path);
    int held = 0; // the number of path itself, when it is a part that is there
    if (present(path)) {
        if (!set) return {};
        held = set->number;
        if (held != 1 && presentPart(*set, 1, present).empty()) return {}; // a numbered name, no set
    } else {
        // An empty result from firstSplitPart parses to nullopt, so a path without an extension
        // ends here.
        set = parsePartName(firstSplitPart(path));
        if (!set || presentPart(*set, 1, present).empty()) return {};
    }
    SplitSet found;
    for (int n = 1;; ++n) {
        std::string part = n == held ? path : presentPart(*set, n, present);
        if (part.empty()) {
            // Parts 1, 2 and 4 report 3 as missing. Two absent in a row end the set, unless path
            // itself has a higher number: with 5 given and 3 and 4 absent, 3 is missing.
            if (held > n || !presentPart(*set, n + 1, present).empty()) found.missing = set->path(n);
            break;
        }
        found.parts.push_back(std::move(part));
    }
    return found;
}

bool imageFilesPresent(const std::string& path, const PartPresent& present) {
    return present(path) || !findSplitSet(path, present).parts.empty();
}

std::string setJournalPath(const std::string& setPath) {
    std::size_t name = setPath.size();
    while (name > 0 && !isSeparator(setPath[name - 1])) --name;
    // "dir/game.iso" gives "dir/.game.iso.journal", beside the set.
    return setPath.substr(0, name) + "." + setPath.substr(name) + ".journal";
}

} // namespace diskorra
