// The convert verb: images into fresh compact images, one after another.
#include "builder/convert_image.hpp"
#include "builder/output_names.hpp"
#include "cli/commands.hpp"
#include "cli/console_sink.hpp"
#include "cli/output_paths.hpp"
#include "host/fs.hpp"
#include "host/utf8_path.hpp"
#include "image/image_error.hpp"
#include "image/part_names.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace diskorra::cli {

namespace {

struct ConvertArgs {
    std::vector<std::string> images;
    std::string out;
    std::string outDir;
    std::optional<ContainerKind> to;
    bool split = false;
    TableLayout layout = TableLayout::Console;
    int level = kDefaultLevel;
    bool force = false;
    bool noSpaceCheck = false;
};

const std::map<std::string, ContainerKind> kKinds{
    {"iso", ContainerKind::Plain}, {"cci", ContainerKind::Cci}, {"cso", ContainerKind::Cso}};

// --to, else OUT's extension, else a plain image.
ContainerKind outputKind(const ConvertArgs& args) {
    return args.to ? *args.to : kindOfExtension(args.out).value_or(ContainerKind::Plain);
}

// The input's name without its extension and without a part number
// ("game.1.iso" is part of "game"), with the output's extension.
std::string defaultOutput(const std::string& image, ContainerKind kind, const std::string& outDir) {
    const std::optional<PartName> part = parsePartName(image);
    const std::string stem = fs::stripExtension(fs::baseName(part ? part->setPath() : image));
    const auto dir = outDir.empty() ? fs::toPath(image).parent_path() : fs::toPath(outDir);
    return fs::fromPath(dir / fs::toPath(stem + extensionOf(kind)));
}

// The files the image at path is read from: every part of the split set it
// names (any part, or NAME.EXT when only the parts exist), else path itself.
std::vector<std::string> inputFiles(const std::string& path) {
    std::optional<PartName> set = parsePartName(path);
    if (!set && !fs::entryExists(path)) set = parsePartName(firstSplitPart(path));
    if (!set) return {path};
    std::vector<std::string> files;
    for (int k = 1; fs::entryExists(set->path(k)); ++k) files.push_back(set->path(k));
    if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
    return files;
}

// One image of the run and where it goes.
struct Planned {
    std::string image;
    std::string out;
    std::vector<std::string> names; // every file the output may be written to, or remove
};

OutputFormat formatOf(const ConvertArgs& args, ContainerKind kind) { return OutputFormat{kind, args.split, args.level}; }

// Every output of the run worked out before anything is written: no two
// inputs may share one, none may be an input (through links too, and any
// part of an input's set), and none may replace a file unless --force.
std::vector<Planned> planOutputs(const ConvertArgs& args, ContainerKind kind) {
    const OutputFormat format = formatOf(args, kind);
    std::vector<Planned> plan;
    for (const std::string& image : args.images) {
        const std::string out = args.out.empty() ? defaultOutput(image, kind, args.outDir) : args.out;
        plan.push_back(Planned{image, out, possibleOutputFiles(out, format)});
    }
    std::vector<std::pair<std::string, std::string>> inputs; // file, image it belongs to
    for (const std::string& image : args.images)
        for (const std::string& file : inputFiles(image)) inputs.emplace_back(file, image);

    for (std::size_t i = 0; i < plan.size(); ++i) {
        for (const std::string& name : plan[i].names) {
            for (const auto& [file, image] : inputs)
                if (sameFile(name, file))
                    throw CliError("Cannot convert " + plan[i].image + " to " + name + ": it is an input" +
                                   (file == plan[i].image ? "" : " (" + file + ")") + "; choose another output");
            for (std::size_t j = 0; j < i; ++j)
                for (const std::string& other : plan[j].names)
                    if (sameFile(name, other))
                        throw CliError("Cannot convert both " + plan[j].image + " and " + plan[i].image + " to " +
                                       plan[i].out + "; give each its own output");
        }
    }
    for (const Planned& p : plan)
        for (const std::string& name : p.names) refuseExistingOutput(name, args.force);
    return plan;
}

std::string joined(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths) text += (text.empty() ? "" : ", ") + printable(path);
    return text;
}

void convertOne(const CliContext& context, const ConvertArgs& args, const Planned& planned, ContainerKind kind) {
    ConvertOptions options;
    options.format = formatOf(args, kind);
    options.layout = args.layout;
    options.checkFreeSpace = !args.noSpaceCheck;
    ConsoleSink sink(context);
    const std::vector<std::string> written = convertImage(planned.image, planned.out, options, sink);
    sink.finish();
    if (!context.quiet) context.out << "ISO File successfully converted: " << joined(written) << std::endl;
}

void runConvert(const CliContext& context, const ConvertArgs& args) {
    if (!args.out.empty() && args.images.size() > 1)
        throw CliError("-o names one output; give --out-dir for several images");
    if (!args.outDir.empty() && !fs::directoryExists(args.outDir)) throw CliError("No such directory: " + args.outDir);
    const ContainerKind kind = outputKind(args);
    const std::vector<Planned> plan = planOutputs(args, kind);
    bool failed = false;
    for (const Planned& planned : plan) {
        try {
            convertOne(context, args, planned, kind);
        } catch (const OperationCancelled&) {
            throw;
        } catch (const std::exception& e) {
            if (plan.size() == 1) throw;
            const auto* image = dynamic_cast<const ImageError*>(&e);
            const std::string reason = image && !image->reason().empty() ? ": " + image->reason() : "";
            context.err << "diskorra-cli: " << printable(joinLines(e.what() + reason)) << std::endl;
            failed = true;
        }
    }
    if (failed) throw FailuresReported();
}

} // namespace

void setupConvert(CLI::App& app, CliContext& context) {
    auto args = std::make_shared<ConvertArgs>();
    CLI::App* verb = app.add_subcommand("convert", "Convert images into compact images: plain, CCI or CSO");
    verb->add_option("IMAGE", args->images, "Images to convert (plain, full-disc, split, CCI or CSO)")->required();
    CLI::Option* out = verb->add_option(
        "-o,--out", args->out,
        "Output file, which must not exist unless --force is given (default: the image's name with the output's "
        "extension, beside the image); never an input");
    CLI::Option* outDir = verb->add_option("--out-dir", args->outDir, "Put the outputs in this directory");
    out->excludes(outDir);
    verb->add_option("--to", args->to, "Output kind (default: from OUT's extension, else iso)")
        ->transform(CLI::CheckedTransformer(kKinds, CLI::ignore_case))
        ->option_text("iso|cci|cso");
    verb->add_flag("--split", args->split,
                   "Write parts FAT32 can hold: NAME.1.EXT, NAME.2.EXT, ... (a plain image that fits keeps its name)");
    addLayoutOption(*verb, args->layout);
    verb->add_option("--level", args->level, "LZ4 HC level for CCI and CSO (1 to 12, default 9)")
        ->check(CLI::Range(kMinLevel, kMaxLevel));
    addForceOption(*verb, args->force);
    verb->add_flag("--no-space-check", args->noSpaceCheck,
                   "Convert even when the image, uncompressed, is larger than the output's free space");
    verb->callback([&context, args] { runConvert(context, *args); });
}

} // namespace diskorra::cli
