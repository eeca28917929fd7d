// The output options of build and convert.
#include "cli/image_output.hpp"

#include "builder/output_names.hpp"
#include "cli/cli_context.hpp"
#include "cli/commands.hpp"
#include "cli/option_values.hpp"
#include "cli/output_paths.hpp"
#include "image/image_error.hpp"

#include <map>

namespace diskorra::cli {

// The options are bound to the fields of args by reference, so args must outlive the parsing of
// verb.
void addImageOutputOptions(CLI::App& verb, ImageOutputArgs& args, const std::string& output, const std::string& action,
                           bool keepLayout) {
    std::vector<std::pair<std::string, ContainerKind>> kinds;
    for (const ContainerRecord& record : containerKinds()) kinds.emplace_back(record.extension, record.kind);
    takeOneOf(*verb.add_option("--to", args.to, "Output kind (default: from " + output + "'s extension, else iso)"),
              kinds);
    verb.add_flag("--split", args.split,
                  "Write parts FAT32 can hold: NAME.1.EXT, NAME.2.EXT, ... (a plain image that fits keeps its name)");
    addLayoutOption(verb, args.layout, keepLayout);
    // The map serves the lookup of a name and sorts its keys; targetNames is built beside it to
    // show the names in the order of allTargets().
    std::map<std::string, Target> targets;
    std::string targetNames;
    for (const TargetRules& rules : allTargets()) {
        targets.emplace(rules.name, rules.target);
        targetNames += (targetNames.empty() ? "" : "|") + std::string(rules.name);
    }
    verb.add_option("--for", args.target,
                    "Write what this target takes: xemu a plain image; dashboard plain, split; cerbios CCI, split; "
                    "stellar CSO, split. For the console's hard disk each game goes into a folder of its own, "
                    "DIR/NAME/NAME.1.cci ..., with names FATX holds and a NAME.sha1 manifest")
        ->transform(CLI::CheckedTransformer(targets, CLI::ignore_case))
        ->option_text(targetNames);
    verb.add_option("--name", args.name,
                    "With --for a console target: the game's NAME (default: the title in its default.xbe, "
                    "made to suit FATX)");
    verb.add_option("--level", args.level, "LZ4 HC level for CCI and CSO (1 to 12, default 9)")
        ->check(CLI::Range(kMinLevel, kMaxLevel));
    addForceOption(verb, args.force);
    verb.add_flag("--no-space-check", args.noSpaceCheck,
                  action + " even when the image, uncompressed, is larger than the output's free space");
}

// An extension that kindOfExtension does not know is no error here: the output becomes a plain
// image under the name given.
ContainerKind outputKind(const ImageOutputArgs& args, const std::string& output) {
    return args.to ? *args.to : kindOfExtension(output).value_or(ContainerKind::Plain);
}

// Copies the switches without judging whether they fit together. noSpaceCheck is inverted, so the
// free space is checked unless the user turned that off.
ImageOptions imageOptions(const ImageOutputArgs& args, ContainerKind kind) {
    ImageOptions options;
    options.format = OutputFormat{kind, args.split, args.level};
    options.layout = args.layout;
    options.checkFreeSpace = !args.noSpaceCheck;
    options.replace = args.force;
    return options;
}

// Without --for the kind comes from outputKind alone. With it, the target's rules have the last
// word on the format, while layout, force and the space check still come from args.
ImageOptions outputOptions(const ImageOutputArgs& args, const std::string& output) {
    if (!args.target) {
        // Refused rather than ignored, since without a console target the name would have no
        // effect.
        if (!args.name.empty()) throw CliError("--name names a game for --for dashboard, cerbios or stellar");
        return imageOptions(args, outputKind(args, output));
    }
    const TargetRules& rules = rulesOf(*args.target);
    if (!args.name.empty() && !rules.console)
        throw CliError("--name names a game on the console's hard disk; --for " + std::string(rules.name) + " writes none");
    // Plain only fills the field for now: formatFor is given this format, which carries --level,
    // and its result replaces it whole.
    ImageOptions options = imageOptions(args, ContainerKind::Plain);
    // Unlike outputKind, this leaves the kind empty when neither --to nor the extension names one,
    // so formatFor can tell "nothing asked" from a request for a plain image. With "game.cci" and
    // no --to, CCI is asked for; with --to cso as well, CSO is.
    const std::optional<ContainerKind> asked = args.to ? args.to : output.empty() ? std::nullopt : kindOfExtension(output);
    try {
        options.format = formatFor(rules, asked, args.split, options.format);
    } catch (const ImageError& e) {
        // A combination the target's rules reject is a mistake on the command line, so the core's
        // message is passed on as a CliError.
        throw CliError(e.what());
    }
    return options;
}

// Tests args.target first, because it must hold a value before it can be dereferenced.
bool forConsole(const ImageOutputArgs& args) { return args.target && rulesOf(*args.target).console; }

// Throws at the first file refused. The files are only looked at here, so calling this before
// writing leaves all of them as they were.
void refuseExistingOutputs(const std::vector<std::string>& files, bool force) {
    for (const std::string& file : files) refuseExistingOutput(file, force);
}

std::string joinedPaths(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths) text += (text.empty() ? "" : ", ") + printable(path);
    return text;
}

} // namespace diskorra::cli
