// The info verb: what the volume descriptor of an image says, what the image
// is stored in, and the title its default.xbe names (or, on an Xbox 360 disc,
// its default.xex); as text or, with --json, as one JSON object.
#include "cli/commands.hpp"
#include "cli/console_sink.hpp"
#include "cli/image_inputs.hpp"
#include "cli/json_writer.hpp"
#include "cli/target_report.hpp"
#include "extract/image_reader.hpp"
#include "host/file_stream.hpp"
#include "image/container_kinds.hpp"
#include "image/file_time.hpp"

#include <cstdio>
#include <memory>
#include <sstream>

namespace diskorra::cli {

namespace {

// Reads each image named on the command line and prints its volume, container and title details,
// as text or as JSON. setupInfo fills an InfoOptions while the command line is parsed, then its
// callback runs runInfo, which expands the arguments and handles the images one by one. Each image
// becomes an ImageInfo, which goes to printText for direct output or to jsonText for a finished
// string. For several images or a folder, the JSON strings are held back and printed together as
// one array at the end, while text appears as each image is read.
struct InfoOptions {
    // Files or folders as given; runInfo works on the expanded list, not on this one.
    std::vector<std::string> images;
    bool json = false;
    bool recursive = false;
};

std::string hex32(std::uint32_t value) {
    // Room for "0x", eight digits and the closing zero: 2 + 8 + 1 = 11. A value of 2 gives
    // "0x00000002".
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    // The separator depends on the text so far, so the first name gets none: "A" and "B" give "A,
    // B". An empty list comes out as "none", so a text line never ends in a blank value.
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? "none" : text;
}

// An Xbox 360 title: its XEX header holds no name.
void printXexText(const CliContext& context, const XexTitle& t) {
    context.out << "Title:             Xbox 360 game (default.xex)\n"
                << "Title ID:          " << titleIdHex(t.titleId) << " (" << titleIdPublisherForm(t.titleId) << ")\n"
                << "Media ID:          " << titleIdHex(t.mediaId) << '\n'
                << "Regions:           " << joined(xexRegionNames(t.regions)) << '\n'
                << "Disc:              " << unsigned(t.discNumber) << " of " << unsigned(t.discCount) << '\n'
                << "Version:           " << xexVersionText(t.version) << '\n'
                << "Base version:      " << xexVersionText(t.baseVersion) << std::endl;
}

// Writes one complete object as the value of a key the caller has just written, so it must follow
// a key. The disc numbers are widened so that they are written as numbers even if their fields are
// of a character-sized type.
void xexJson(JsonWriter& json, const XexTitle& t) {
    json.beginObject()
        .key("console").value("Xbox 360")
        .key("title_id").value(titleIdHex(t.titleId))
        .key("publisher_id").value(titleIdPublisherForm(t.titleId))
        .key("media_id").value(titleIdHex(t.mediaId))
        .key("regions").beginArray();
    // No regions leave an empty array here, where the text form says "none".
    for (const std::string& name : xexRegionNames(t.regions)) json.value(name);
    json.endArray()
        .key("game_region").value(t.regions)
        .key("disc_number").value(std::uint32_t(t.discNumber))
        .key("disc_count").value(std::uint32_t(t.discCount))
        .key("version").value(xexVersionText(t.version))
        .key("base_version").value(xexVersionText(t.baseVersion))
        .endObject();
}

void printText(const CliContext& context, const std::string& image, const ImageInfo& info) {
    // The offset is formatted in a stream of its own because hex and uppercase stick to a stream;
    // set on context.out, they would turn the decimal numbers below into hex. 64000 gives "64000
    // (0xFA00)".
    std::ostringstream offset;
    offset << info.partitionOffset << " (0x" << std::hex << std::uppercase << info.partitionOffset << ")";
    context.out << "Partition offset:  " << offset.str() << '\n'
                << "Root table sector: " << info.rootSector << '\n'
                << "Root table size:   " << info.rootSize << '\n'
                << "Created:           " << file_time::toIso8601(info.fileTime) << '\n'
                << "Image size:        " << info.imageSize << '\n'
                << "Container:         " << containerName(info.container) << '\n'
                << "Parts:             " << info.container.parts << '\n'
                << "Stored size:       " << info.container.storedSize << '\n';
    // The title in info.title wins; xexTitle is looked at only when that one is absent.
    if (!info.title && info.xexTitle) {
        printXexText(context, *info.xexTitle);
    } else if (!info.title) {
        context.out << "Title:             no title" << std::endl;
    } else {
        const XbeTitle& t = *info.title;
        // The name goes through printable for the text output, while jsonText hands it to the
        // writer unchanged.
        context.out << "Title:             " << printable(t.name) << '\n'
                    << "Title ID:          " << titleIdHex(t.titleId) << " (" << titleIdPublisherForm(t.titleId) << ")\n"
                    << "Regions:           " << joined(regionNames(t.gameRegion)) << '\n'
                    << "Disc number:       " << t.discNumber << '\n'
                    << "Version:           " << t.version << '\n'
                    << "Allowed media:     " << hex32(t.allowedMedia) << std::endl;
    }
    printTargets(context, image, info);
}

// Returns the text instead of printing it, so that runInfo can either write it at once or keep it
// for the array. The creation time appears twice, as ISO 8601 text and as the raw number.
std::string jsonText(const std::string& image, const ImageInfo& info) {
    JsonWriter json;
    json.beginObject()
        .key("image").value(image)
        .key("partition_offset").value(std::int64_t(info.partitionOffset))
        .key("root_table_sector").value(info.rootSector)
        .key("root_table_size").value(info.rootSize)
        .key("created").value(file_time::toIso8601(info.fileTime))
        .key("file_time").value(std::uint64_t(info.fileTime))
        .key("image_size").value(std::int64_t(info.imageSize))
        .key("container").beginObject()
            .key("kind").value(containerName(info.container))
            .key("parts").value(std::int64_t(info.container.parts))
            .key("stored_size").value(std::int64_t(info.container.storedSize))
            .endObject()
        .key("title");
    // The "title" key is already written, so each branch must supply exactly one value: an object
    // for either kind of title, or null. Scripts therefore find the key in every object.
    if (!info.title && info.xexTitle) {
        xexJson(json, *info.xexTitle);
    } else if (!info.title) {
        json.null();
    } else {
        const XbeTitle& t = *info.title;
        json.beginObject()
            .key("name").value(t.name)
            .key("title_id").value(titleIdHex(t.titleId))
            .key("publisher_id").value(titleIdPublisherForm(t.titleId))
            .key("regions").beginArray();
        for (const std::string& name : regionNames(t.gameRegion)) json.value(name);
        json.endArray()
            .key("game_region").value(t.gameRegion)
            .key("disc_number").value(t.discNumber)
            .key("version").value(t.version)
            .key("allowed_media").value(t.allowedMedia)
            .endObject();
    }
    // Must run before endObject, while the outer object is still open to take more members.
    writeTargets(json, image, info);
    json.endObject();
    return json.text();
}

void runInfo(const CliContext& context, const InfoOptions& options) {
    // Comes first, so that a refused combination of switches stops the run before any path is
    // expanded or opened.
    requireCompatibleSwitches(context);
    const std::vector<std::string> images = expandImageArguments(options.images, options.recursive);
    // Several images, or a folder's: text blocks under each image's name, or one JSON array.
    const bool batch = images.size() > 1 || namesFolder(options.images);
    // One finished object per image read successfully, in order; filled only for a batch with
    // --json.
    std::vector<std::string> objects;
    // Does nothing for text or for a single image, whose output is already written. Two objects
    // give "[", then the first with a comma after it, then the second, then "]" on its own line;
    // with none read, the brackets still make a valid empty array.
    auto printArray = [&] {
        if (!batch || !options.json) return;
        context.out << "[";
        for (std::size_t i = 0; i < objects.size(); ++i) {
            // A copy, because trailing newlines are cut from it; otherwise the comma would land on
            // a line of its own.
            std::string object = objects[i];
            while (!object.empty() && object.back() == '\n') object.pop_back();
            context.out << (i == 0 ? "\n" : ",\n") << object;
        }
        context.out << "\n]" << std::endl;
    };
    // When images fail, the array is still printed with those that were read, so the output stays
    // valid JSON, and the exception goes on to report the failure. Exceptions of other types pass
    // by without the array.
    try {
        forEachImage(context, images, [&](const std::string& image) {
            requireImageFile(image);
            WalkedImage opened(image, fileStreamOpener());
            ConsoleSink sink(context);
            // Reading finishes before anything is printed, so an image that fails here leaves
            // neither a heading nor half a block.
            ImageInfo info = readImageInfo(opened, sink);
            if (options.json && !batch) context.out << jsonText(image, info) << std::flush;
            else if (options.json) objects.push_back(jsonText(image, info));
            else {
                // The address, not the path's text, tells the first image, so a path given twice
                // still gets its blank line. This needs forEachImage to pass the elements of
                // images themselves.
                if (batch) context.out << (&image == &images.front() ? "" : "\n") << printable(image) << ":\n";
                printText(context, image, info);
            }
        }, {}, batch);
    } catch (const FailuresReported&) {
        printArray();
        throw;
    }
    printArray();
}

} // namespace

void setupInfo(CLI::App& app, CliContext& context) {
    // Shared with the callback, which runs after this function has returned; the copy it captures
    // keeps the options alive. The context is captured by reference and must outlive the app.
    auto options = std::make_shared<InfoOptions>();
    CLI::App* verb = app.add_subcommand("info", "Show where an image's file system starts, its root table, "
                                                "creation time and size, what it is stored in, and the game's "
                                                "title from default.xbe (Xbox) or default.xex (Xbox 360)");
    verb->add_option("IMAGE", options->images, "Images to read, or directories of images")->required();
    verb->add_flag("--json", options->json, "Print everything as one JSON object (an array of them for several "
                                            "images), for scripts");
    addRecursiveFlag(*verb, options->recursive);
    addOutputSwitches(*verb, context);
    verb->callback([&context, options] { runInfo(context, *options); });
}

} // namespace diskorra::cli
