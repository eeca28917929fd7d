// The convert verb: images into fresh compact images, one after another.
#include "builder/convert_image.hpp"
#include "cli/commands.hpp"
#include "cli/console_sink.hpp"
#include "host/fs.hpp"
#include "image/image_error.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

namespace diskorra::cli {

namespace {

namespace stdfs = std::filesystem;

struct ConvertArgs {
    std::vector<std::string> images;
    std::string out;
    std::string outDir;
    std::optional<ContainerKind> to;
    bool split = false;
    TableLayout layout = TableLayout::Console;
    int level = kDefaultLevel;
};

const std::map<std::string, ContainerKind> kKinds{
    {"iso", ContainerKind::Plain}, {"cci", ContainerKind::Cci}, {"cso", ContainerKind::Cso}};

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

std::string extensionOf(ContainerKind kind) {
    return kind == ContainerKind::Cci ? ".cci" : kind == ContainerKind::Cso ? ".cso" : ".iso";
}

// --to, else OUT's extension, else a plain image.
ContainerKind outputKind(const ConvertArgs& args) {
    if (args.to) return *args.to;
    const std::string ext = lower(stdfs::path(args.out).extension().string());
    if (!ext.empty()) {
        auto known = kKinds.find(ext.substr(1));
        if (known != kKinds.end()) return known->second;
    }
    return ContainerKind::Plain;
}

// The input's name without its extension and without a part number
// ("game.1.iso" is part of "game"), with the output's extension.
std::string defaultOutput(const std::string& image, ContainerKind kind, const std::string& outDir) {
    stdfs::path path(image);
    std::string stem = path.stem().string();
    const std::string number = stdfs::path(stem).extension().string();
    if (number.size() > 1 && std::all_of(number.begin() + 1, number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        stem = stdfs::path(stem).stem().string();
    const stdfs::path dir = outDir.empty() ? path.parent_path() : stdfs::path(outDir);
    return (dir / (stem + extensionOf(kind))).string();
}

bool samePath(const std::string& a, const std::string& b) {
    std::error_code error;
    if (stdfs::weakly_canonical(a, error) == stdfs::weakly_canonical(b, error) && !error) return true;
    auto idA = fs::fileId(a), idB = fs::fileId(b);
    return idA && idB && *idA == *idB;
}

void convertOne(const CliContext& context, const ConvertArgs& args, const std::string& image, ContainerKind kind) {
    const std::string out = args.out.empty() ? defaultOutput(image, kind, args.outDir) : args.out;
    ConvertOptions options;
    options.format = OutputFormat{kind, args.split, args.level};
    options.layout = args.layout;
    // Every name the output may take; none may be an input.
    std::vector<std::string> outputs = outputPartPaths(out, options.format, 2);
    outputs.push_back(out);
    for (const std::string& input : args.images)
        for (const std::string& o : outputs)
            if (samePath(o, input))
                throw CliError("Cannot convert " + image + " to " + o + ": it is an input; choose another output");

    ConsoleSink sink(context);
    convertImage(image, out, options, sink);
    sink.finish();
    if (!context.quiet) context.out << "ISO File successfully converted: " << printable(out) << std::endl;
}

void runConvert(const CliContext& context, const ConvertArgs& args) {
    if (!args.out.empty() && args.images.size() > 1)
        throw CliError("-o names one output; give --out-dir for several images");
    if (!args.outDir.empty() && !fs::directoryExists(args.outDir)) throw CliError("No such directory: " + args.outDir);
    const ContainerKind kind = outputKind(args);
    bool failed = false;
    for (const std::string& image : args.images) {
        try {
            convertOne(context, args, image, kind);
        } catch (const OperationCancelled&) {
            throw;
        } catch (const std::exception& e) {
            if (args.images.size() == 1) throw;
            context.err << "diskorra-cli: " << printable(joinLines(e.what())) << std::endl;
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
        "Output file (default: the image's name with the output's extension, beside the image); never an input");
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
    verb->callback([&context, args] { runConvert(context, *args); });
}

} // namespace diskorra::cli
