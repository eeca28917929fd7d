/*
 * Tells for each target whether it takes an image, as text or as JSON. Both forms get their
 * verdicts from targetFits and read an empty reasons list as "takes it", so that test must stay
 * the same in both.
 */
#include "cli/target_report.hpp"

#include "extract/target_fit.hpp"

namespace diskorra::cli {

void printTargets(const CliContext& context, const std::string& path, const ImageInfo& info) {
    context.out << "Image kind:        " << imageKindText(info) << '\n'
                << "Layout:            " << layoutText(info) << '\n'
                << "default.xbe:       " << (info.title ? "present" : "missing, or it names no title") << '\n'
                << "Targets:\n";
    for (const TargetFit& fit : targetFits(path, info)) {
        const std::string name = std::string(rulesOf(fit.target).name) + ":";
        // Pads to 11 columns, so after the indent the text lines up with the 13 spaces of the
        // lines below: "abcd:" gets 6. The size test keeps the unsigned subtraction from wrapping.
        context.out << "  " << name << std::string(name.size() < 11 ? 11 - name.size() : 1, ' ');
        if (fit.reasons.empty()) {
            context.out << "takes it\n";
            continue;
        }
        context.out << "not as it is: " << printable(fit.reasons.front()) << '\n';
        for (std::size_t i = 1; i < fit.reasons.size(); ++i)
            context.out << std::string(13, ' ') << "and " << printable(fit.reasons[i]) << '\n';
        if (!fit.fix.empty()) context.out << std::string(13, ' ') << "fix: " << printable(fit.fix) << '\n';
    }
    context.out.flush();
}

// Adds its keys to an object the caller has begun and must end.
void writeTargets(JsonWriter& json, const std::string& path, const ImageInfo& info) {
    json.key("image_kind").value(imageKindText(info))
        .key("layout").value(layoutText(info))
        .key("default_xbe").value(info.title.has_value())
        .key("targets").beginArray();
    for (const TargetFit& fit : targetFits(path, info)) {
        json.beginObject().key("target").value(rulesOf(fit.target).name).key("takes").value(fit.reasons.empty());
        json.key("reasons").beginArray();
        for (const std::string& reason : fit.reasons) json.value(reason);
        json.endArray().key("fix");
        // The key is already written, so exactly one value must follow, null when there is no fix.
        if (fit.fix.empty()) json.null();
        else json.value(fit.fix);
        json.endObject();
    }
    json.endArray();
}

} // namespace diskorra::cli
