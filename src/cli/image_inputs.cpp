/*
 * Turns the IMAGE arguments of a verb into a flat list of image paths and runs the verb's work on
 * them one by one. Directories are expanded before anything runs, so a directory without images
 * ends the command early. A failure during the run is printed and remembered, and is turned into a
 * single exception once the list is done.
 */
#include "cli/image_inputs.hpp"

#include "extract/image_finder.hpp"
#include "host/fs.hpp"
#include "image/image_error.hpp"
#include "image/report_sink.hpp"

namespace diskorra::cli {

// Keeps the order of the arguments and removes no duplicates. A path that is not an existing
// directory, even a mistyped one, passes through unchanged and is left for run to deal with.
std::vector<std::string> expandImageArguments(const std::vector<std::string>& arguments, bool recursive) {
    std::vector<std::string> images;
    for (const std::string& argument : arguments) {
        if (!fs::directoryExists(argument)) {
            images.push_back(argument);
            continue;
        }
        std::vector<std::string> found = findImages(argument, recursive);
        if (found.empty())
            throw CliError("No images in directory " + argument + (recursive ? "" : " (-r searches its subdirectories)"));
        images.insert(images.end(), found.begin(), found.end());
    }
    return images;
}

bool namesFolder(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments)
        if (fs::directoryExists(argument)) return true;
    return false;
}

void forEachImage(const CliContext& context, const std::vector<std::string>& images,
                  const std::function<void(const std::string&)>& run,
                  const std::function<void(const std::string&, const std::exception&)>& failed, bool batch) {
    bool anyFailed = false;
    for (const std::string& image : images) {
        try {
            run(image);
        } catch (const OperationCancelled&) {
            // Caught ahead of std::exception so that a cancelled run is not printed as a failed
            // image and the next image is not started.
            throw;
        } catch (const std::exception& e) {
            // A single image outside a batch leaves the error to the caller: nothing is printed
            // here and failed is not called.
            if (images.size() == 1 && !batch) throw;
            // Puts what run has already printed ahead of the error when both streams go to the
            // same place.
            context.out.flush();
            // With the host's reason, as for a single image.
            context.err << "diskorra-cli: " << printable(joinLines(errorText(e))) << std::endl;
            if (failed) failed(image, e);
            anyFailed = true;
        }
    }
    if (anyFailed) throw FailuresReported();
}

void addRecursiveFlag(CLI::App& verb, bool& recursive) {
    verb.add_flag("-r,--recursive", recursive, "Look for images in the subdirectories of a directory given as IMAGE");
}

} // namespace diskorra::cli
