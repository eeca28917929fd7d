// The info verb: what the volume descriptor of an image says.
#include "cli/commands.hpp"
#include "cli/file_time.hpp"
#include "extract/image_reader.hpp"

#include <memory>
#include <sstream>

namespace diskorra::cli {

namespace {

void runInfo(const CliContext& context, const std::string& image) {
    requireImageFile(image);
    ImageInfo info = readImageInfo(image);
    std::ostringstream offset;
    offset << info.partitionOffset << " (0x" << std::hex << std::uppercase << info.partitionOffset << ")";
    context.out << "Partition offset:  " << offset.str() << '\n'
                << "Root table sector: " << info.rootSector << '\n'
                << "Root table size:   " << info.rootSize << '\n'
                << "Created:           " << fileTimeToIso8601(info.fileTime) << '\n'
                << "Image size:        " << info.imageSize << std::endl;
}

} // namespace

void setupInfo(CLI::App& app, CliContext& context) {
    auto image = std::make_shared<std::string>();
    CLI::App* verb = app.add_subcommand("info", "Show where an image's file system starts, its root table, "
                                                "creation time and size");
    verb->add_option("IMAGE", *image, "Image file to read")->required();
    verb->callback([&context, image] { runInfo(context, *image); });
}

} // namespace diskorra::cli
