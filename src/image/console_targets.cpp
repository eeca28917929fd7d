/*
 * Turns a choice of where an image will run into an output format and into file names that FATX
 * can hold. A static rule table drives the format side: formatFor checks a request against one
 * target's rules and fills in kind and split, and consoleTargetOf searches the same table
 * backwards from a format. The naming side starts from the finished format, because
 * nameSuffixLength reserves room for the part number and extension. gameName picks one game's name
 * within that room, and distinctNames then settles clashes between the names of several games.
 * Requests that cannot be met throw ImageError with ErrorKind::Refused.
 */
#include "image/console_targets.hpp"

#include "image/container_kinds.hpp"
#include "image/fatx_names.hpp"
#include "image/image_error.hpp"

#include <algorithm>

namespace diskorra {

// The table is a function-local static, so the references and pointers handed out from it stay
// valid for the rest of the program. Its order matters: rulesOf falls back to the first entry, and
// consoleTargetOf returns the first match.
const std::vector<TargetRules>& allTargets() {
    using K = ContainerKind;
    // xemu opens one plain image file; the dashboards launch plain images
    // from the hard disk, split for FATX; the Cerbios loader reads CCI; the
    // StellarOS attacher mounts the .iso and .cso files of its folder
    // (MakeMHz/stellar-attach, source/attach.c, has_iso_extension and
    // has_cso_extension).
    static const std::vector<TargetRules> targets = {
        {Target::Xemu, "xemu", "xemu", K::Plain, {K::Plain}, "xemu reads plain images only", false, false, 1},
        {Target::Dashboard, "dashboard", "a dashboard", K::Plain, {K::Plain},
         "dashboards launch plain images only (--for cerbios writes CCI, --for stellar CSO)", true, true, kMaxLoaderParts},
        {Target::Cerbios, "cerbios", "the Cerbios loader", K::Cci, {K::Cci},
         "the Cerbios loader reads CCI here (--for dashboard writes a plain image, --for stellar CSO)", true, true, kMaxLoaderParts},
        {Target::Stellar, "stellar", "the StellarOS loader", K::Cso, {K::Cso, K::Plain},
         "the StellarOS attacher mounts .iso and .cso files, not CCI (--for cerbios writes CCI)", true, true, kMaxLoaderParts},
    };
    return targets;
}

const TargetRules& rulesOf(Target target) {
    for (const TargetRules& rules : allTargets())
        if (rules.target == target) return rules;
    return allTargets().front();
}

// askedSplit can only cause a refusal; the split that is written comes from the target, so a
// dashboard image is split even when nobody asked. Fields other than kind and split pass through
// as the caller set them.
OutputFormat formatFor(const TargetRules& target, std::optional<ContainerKind> askedKind, bool askedSplit,
                       OutputFormat format) {
    const ContainerKind kind = askedKind.value_or(target.kind);
    if (std::find(target.kinds.begin(), target.kinds.end(), kind) == target.kinds.end())
        throw ImageError(ErrorKind::Refused, "--for " + std::string(target.name) + " cannot write " + recordOf(kind).writes + ": " +
                         target.kindsNote);
    if (askedSplit && !target.split)
        throw ImageError(ErrorKind::Refused, "--for " + std::string(target.name) + " cannot write a split set: " + target.description +
                         " opens one image file");
    format.kind = kind;
    format.split = target.split;
    return format;
}

std::optional<Target> consoleTargetOf(const OutputFormat& format) {
    // The first console target that writes the kind by itself; a plain image only when split.
    if (format.kind == ContainerKind::Plain && !format.split) return std::nullopt;
    // Matches the default kind, not the list of kinds read: a split plain image gives Dashboard
    // although Stellar lists Plain too.
    for (const TargetRules& rules : allTargets())
        if (rules.console && rules.kind == format.kind) return rules.target;
    return std::nullopt;
}

// A split CCI gives 2 + 4 = 6 and an unsplit plain image 4. The ".1" stands for any single-digit
// part number, so a part limit above 9 would need more room here.
std::size_t nameSuffixLength(const OutputFormat& format) {
    return (format.split ? std::string(".1") : std::string()).size() + extensionOf(format.kind).size();
}

std::string gameName(const std::string& chosen, const std::string& title, const std::string& stem,
                     const OutputFormat& format) {
    const std::size_t suffix = nameSuffixLength(format);
    if (!chosen.empty()) {
        // The x's stand in for the part number and extension, so the check covers the length of
        // the longest file name and not just the bare name.
        std::string problem = fatx::nameProblem(chosen + std::string(suffix, 'x'));
        if (problem.empty() && (chosen.front() == ' ' || chosen.back() == ' ' || chosen.back() == '.'))
            problem = "it starts or ends with a space or ends with a dot, which FTP clients drop";
        if (!problem.empty())
            throw ImageError(ErrorKind::Refused, "Cannot name the game \"" + chosen + "\" on the console's hard disk: with its part number and extension " + problem);
        return chosen;
    }
    // Unlike a chosen name, which is refused when unsuitable, a title is altered to fit. The stem
    // is tried only when nothing usable is left of the title.
    std::string name = fatx::safeName(title, suffix);
    if (name.empty()) name = fatx::safeName(stem, suffix);
    if (name.empty())
        throw ImageError(ErrorKind::Refused, "Cannot make a name the console's hard disk holds of \"" + (title.empty() ? stem : title) +
                         "\"; give one with --name");
    return name;
}

// stems runs parallel to names and must be at least as long. A title no other game shares is kept
// as it is; that is sound because taken stops the other games from claiming it.
std::vector<std::string> distinctNames(const std::vector<std::string>& names, const std::vector<std::string>& stems,
                                       const OutputFormat& format, std::vector<std::string>& notes) {
    const std::size_t suffix = nameSuffixLength(format);
    auto same = [](const std::string& a, const std::string& b) { return fatx::nameKey(a) == fatx::nameKey(b); };
    auto count = [&](const std::string& name) {
        return std::count_if(names.begin(), names.end(), [&](const std::string& n) { return same(n, name); });
    };
    std::vector<std::string> out;
    // Whether name went to an earlier game, or is another game's title that no other shares (that game keeps it).
    auto taken = [&](const std::string& name, std::size_t i) {
        for (const std::string& t : out)
            if (same(t, name)) return true;
        // Looks at later games as well as earlier ones, so a stem or numbered name cannot grab a
        // title whose owner has yet to be reached. Titles that several games share are not
        // reserved, which lets the first of them keep its title if its stem is no use.
        for (std::size_t j = 0; j < names.size(); ++j)
            if (j != i && same(names[j], name) && count(names[j]) == 1) return true;
        return false;
    };
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string name = names[i];
        if (count(name) > 1) {
            // The input's own name first (it tells discs and regions apart), then the title, then numbers.
            const std::string fromStem = fatx::safeName(stems[i], suffix);
            if (!fromStem.empty() && !taken(fromStem, i)) name = fromStem;
            // Runs only while the current name is taken. If two games are titled "Halo" and
            // neither stem is usable, the first stays "Halo" and the second becomes "Halo (2)".
            for (int k = 2; taken(name, i); ++k) {
                const std::string number = " (" + std::to_string(k) + ")";
                // The number's length is added to the reserved suffix, so a long title is
                // shortened before the number goes on: for a split CCI, " (2)" makes it 6 + 4 = 10
                // characters.
                name = fatx::safeName(names[i], suffix + number.size()) + number;
            }
        }
        if (name != names[i])
            notes.push_back(stems[i] + " would share the name \"" + names[i] + "\" with another game; it is named \"" +
                            name + "\"");
        out.push_back(name);
    }
    return out;
}

} // namespace diskorra
