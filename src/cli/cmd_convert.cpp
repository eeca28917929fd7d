// The convert verb: images into fresh compact images, one after another.
#include "builder/convert_image.hpp"
#include "builder/output_names.hpp"
#include "cli/commands.hpp"
#include "cli/console_output.hpp"
#include "cli/console_sink.hpp"
#include "cli/created_directories.hpp"
#include "cli/image_inputs.hpp"
#include "cli/image_output.hpp"
#include "cli/output_paths.hpp"
#include "host/file_stream.hpp"
#include "host/fs.hpp"
#include "host/utf8_path.hpp"
#include "image/image_error.hpp"
#include "image/open_image.hpp"
#include "image/part_names.hpp"

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>

namespace diskorra::cli {

namespace {

struct ConvertArgs {
    std::vector<std::string> images; // as given: images, or folders of images
    std::string out;
    std::string outDir;
    bool recursive = false;
    ImageOutputArgs output;
};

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
    std::vector<std::string> files = findSplitSet(path, fs::entryExists).parts;
    if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
    return files;
}

// An image of the run, opened once for its title and its conversion: when
// first needed, and again at its conversion only when that opening failed
// (the conversion then says why).
class Input {
public:
    explicit Input(std::string path) : path(std::move(path)) {}

    WalkedImage& image() {
        if (!image_) image_.emplace(path, fileStreamOpener());
        return *image_;
    }
    // The game's title; "" when there is none or the image cannot be opened
    // or read (its conversion then says why).
    std::string title() {
        try {
            return titleOfImage(image());
        } catch (const ImageError&) {
            return "";
        }
    }
    void close() { image_.reset(); }

    const std::string path;

private:
    std::optional<WalkedImage> image_;
};

// One image of the run and where it goes.
struct Planned {
    Input& input;
    std::string out;
    std::vector<std::string> names; // every file the output may be written to, or remove
};

// Every output of the run worked out before anything is written: no two
// inputs may share one, none may be an input (through links too, and any
// part of an input's set), and none may replace a file unless --force.
// With --for a console target each game goes into a folder of its own,
// DIR/NAME/NAME.EXT, under a name FATX holds; -o must name one FATX holds.
// Without --for, a name FATX cannot hold is warned of.
std::vector<Planned> planOutputs(const CliContext& context, std::deque<Input>& images, const ConvertArgs& args,
                                 const OutputFormat& format) {
    const bool console = forConsole(args.output);
    std::vector<std::string> outs, stems;
    for (const Input& image : images) {
        outs.push_back(args.out.empty() ? defaultOutput(image.path, format.kind, args.outDir) : args.out);
        stems.push_back(fs::stripExtension(fs::baseName(defaultOutput(image.path, format.kind, args.outDir))));
    }
    if (console && args.out.empty()) {
        std::vector<std::string> titles;
        for (Input& image : images) titles.push_back(image.title());
        const std::vector<std::string> names = gameNames(context, args.output.name, titles, stems, format);
        for (std::size_t i = 0; i < outs.size(); ++i) outs[i] = gameOutput(fs::parentPath(outs[i]), names[i], format);
    }
    std::vector<Planned> plan;
    for (std::size_t i = 0; i < images.size(); ++i) {
        Input& image = images[i];
        if (console) requireFatxNames(outs[i], format);
        if (!args.output.target)
            warnOfFatxName(context, outs[i], format, [&] { return image.title(); }, stems[i]);
        plan.push_back(Planned{image, outs[i], possibleOutputFiles(outs[i], format)});
        if (console) plan.back().names.push_back(manifestPath(outs[i]));
    }
    std::vector<std::string> inputs; // every file an image is read from
    for (const Input& image : images)
        for (std::string& file : inputFiles(image.path)) inputs.push_back(std::move(file));

    for (std::size_t i = 0; i < plan.size(); ++i) {
        for (const std::string& name : plan[i].names) {
            for (const std::string& file : inputs)
                if (fs::sameFile(name, file))
                    throw CliError("Cannot convert " + plan[i].input.path + " to " + name + ": it is an input" +
                                   (file == plan[i].input.path ? "" : " (" + file + ")") + "; choose another output");
            for (std::size_t j = 0; j < i; ++j)
                for (const std::string& other : plan[j].names)
                    if (fs::sameFile(name, other))
                        throw CliError("Cannot convert both " + plan[j].input.path + " and " + plan[i].input.path + " to " +
                                       plan[i].out + "; give each its own output");
        }
    }
    for (const Planned& p : plan) refuseExistingOutputs(p.names, args.output.force);
    return plan;
}

void convertOne(const CliContext& context, const Planned& planned, const ImageOptions& options,
                const ImageOutputArgs& output) {
    const bool console = forConsole(output);
    std::optional<CreatedDirectories> folder; // the game's own, for the console's hard disk
    if (console) folder.emplace(fs::parentPath(planned.out));
    ConsoleSink sink(context);
    std::vector<std::string> written;
    {
        // Its files are not held while the next is converted, whether or not this one was.
        struct Closing {
            Input& input;
            ~Closing() { input.close(); }
        } closing{planned.input};
        written = convertImage(planned.input.image(), planned.out, console ? withManifest(options, planned.out) : options,
                               sink)
                      .parts;
    }
    sink.finish();
    const std::vector<std::string> alongside =
        console ? std::vector{manifestPath(planned.out)} : std::vector<std::string>{};
    readBack(planned.out, written, options.format, console ? rulesOf(*output.target).maxParts : 0, alongside);
    written.insert(written.end(), alongside.begin(), alongside.end());
    if (folder) folder->keep();
    if (!context.quiet) context.out << "ISO File successfully converted: " << joinedPaths(written) << std::endl;
}

void runConvert(const CliContext& context, const ConvertArgs& args) {
    const std::vector<std::string> images = expandImageArguments(args.images, args.recursive);
    if (!args.out.empty() && images.size() > 1)
        throw CliError("-o names one output; give --out-dir for several images");
    const ImageOptions options = outputOptions(args.output, args.out);
    std::deque<Input> inputs(images.begin(), images.end());
    const std::vector<Planned> plan = planOutputs(context, inputs, args, options.format);
    // Created when missing, and removed again when nothing went into it.
    std::optional<CreatedDirectories> outDir;
    if (!args.outDir.empty()) outDir.emplace(args.outDir);

    const bool batch = images.size() > 1 || namesFolder(args.images);
    std::size_t next = 0, failed = 0;
    auto total = [&] {
        if (batch && !context.quiet) context.out << plan.size() - failed << " converted, " << failed << " failed" << std::endl;
    };
    try {
        forEachImage(
            context, images, [&](const std::string&) { convertOne(context, plan[next++], options, args.output); },
            [&](const std::string&, const std::exception&) { ++failed; }, batch);
    } catch (const FailuresReported&) {
        total();
        throw;
    }
    total();
}

} // namespace

void setupConvert(CLI::App& app, CliContext& context) {
    auto args = std::make_shared<ConvertArgs>();
    CLI::App* verb = app.add_subcommand("convert", "Convert images into compact images: plain, CCI or CSO");
    verb->add_option("IMAGE", args->images,
                     "Images to convert (plain, full-disc, split, CCI or CSO), or directories of images")
        ->required();
    CLI::Option* out = verb->add_option(
        "-o,--out", args->out,
        "Output file, which must not exist unless --force is given (default: the image's name with the output's "
        "extension, beside the image); never an input");
    CLI::Option* outDir =
        verb->add_option("--out-dir", args->outDir, "Put the outputs in this directory, created when missing");
    out->excludes(outDir);
    addRecursiveFlag(*verb, args->recursive);
    addImageOutputOptions(*verb, args->output, "OUT", "Convert", true);
    verb->callback([&context, args] { runConvert(context, *args); });
}

} // namespace diskorra::cli
