/*
 * Names, checks and documents outputs meant for the console's hard disk. A title from default.xbe,
 * or a stem in its place, becomes a folder name in gameNames, gameOutput turns that into a path,
 * and requireFatxNames or warnOfFatxName tests the file names the path leads to. withManifest has
 * to be applied before the writing, since it only hands over a function to be called then;
 * readBack comes after it and deletes what breaks a rule. The functions share no state.
 */
#include "cli/console_output.hpp"

#include "builder/output_names.hpp"
#include "cli/checksum_line.hpp"
#include "cli/output_paths.hpp"
#include "extract/image_reader.hpp"
#include "extract/part_rules.hpp"
#include "host/digest.hpp"
#include "host/file_stream.hpp"
#include "host/fs.hpp"
#include "host/set_files.hpp"
#include "image/fatx_names.hpp"
#include "image/image_error.hpp"
#include "image/xbe_certificate.hpp"

namespace diskorra::cli {

std::string titleOfImage(WalkedImage& image) {
    const ImageInfo info = readImageInfo(image);
    return info.title ? info.title->name : "";
}

std::string titleOfFolder(const std::string& dir) {
    try {
        const std::string xbe = fs::joinPath(dir, "default.xbe");
        if (!fs::entryExists(xbe)) return "";
        auto file = openFileStream(xbe, OpenMode::Read);
        // A failed seek counts as zero bytes read, so the parser sees a short read and not bytes
        // from the wrong offset.
        const auto title = readXbeTitle(std::uint64_t(file->size()), [&](std::uint64_t offset, void* buffer, std::size_t n) {
            return file->seek(std::int64_t(offset)) ? file->read(buffer, n) : std::size_t(0);
        });
        return title ? title->name : "";
    } catch (const ImageError&) {
        // An executable that cannot be read or parsed counts as having no title, so one bad file
        // does not stop the naming.
        return "";
    }
}

std::string gameOutput(const std::string& dir, const std::string& name, const OutputFormat& format) {
    return fs::joinPath(fs::joinPath(dir, name), name + extensionOf(format.kind));
}

std::vector<std::string> gameNames(const CliContext& context, const std::string& chosen,
                                   const std::vector<std::string>& titles, const std::vector<std::string>& stems,
                                   const OutputFormat& format) {
    if (!chosen.empty() && titles.size() > 1) throw CliError("--name names one game; convert the others apart");
    std::vector<std::string> names;
    try {
        // stems is indexed alongside titles, so it needs an entry for each of them, even where the
        // title is known.
        for (std::size_t i = 0; i < titles.size(); ++i) names.push_back(gameName(chosen, titles[i], stems[i], format));
    } catch (const ImageError& e) {
        throw CliError(e.what());
    }
    std::vector<std::string> notes;
    // Runs on the finished names, because two different titles can become the same one once they
    // are made FATX-safe.
    names = distinctNames(names, stems, format, notes);
    for (const std::string& note : notes) context.err << "diskorra-cli: note: " << printable(note) << '\n';
    return names;
}

namespace {

// The first problem FATX has with output's longest file name ("" for none).
std::string fatxProblem(const std::string& output, const OutputFormat& format) {
    // A split output is asked for two parts, so that the name tested carries its part number:
    // NAME.1.EXT is longer than NAME.EXT and can fail where that fits.
    const std::vector<std::string> files = outputPartPaths(output, format, format.split ? 2 : 1);
    return fatx::nameProblem(fs::baseName(files.front()));
}

} // namespace

void requireFatxNames(const std::string& output, const OutputFormat& format) {
    const std::string problem = fatxProblem(output, format);
    // Takes the same part count as fatxProblem, so the file named in the message is the one that
    // was tested.
    if (!problem.empty())
        throw CliError("Cannot write " + output + " for the console's hard disk: " + fs::baseName(
                           outputPartPaths(output, format, format.split ? 2 : 1).front()) + ": " + problem +
                       "; give an output FATX can hold, or leave -o out to have one made");
}

void warnOfFatxName(const CliContext& context, const std::string& output, const OutputFormat& format,
                    const std::function<std::string()>& title, const std::string& stem) {
    const std::optional<Target> target = consoleTargetOf(format);
    if (!target) return;
    const std::string problem = fatxProblem(output, format);
    if (problem.empty()) return;
    std::string advice;
    // Both title() and gameName can throw ImageError; the warning is then still printed, just
    // without the advice.
    try {
        const std::string name = gameName("", title(), stem, format);
        advice = "; --for " + std::string(rulesOf(*target).name) + " would write " +
                 fs::baseName(outputPartPaths(gameOutput(fs::parentPath(output), name, format), format, 2).front()) +
                 " in a folder " + name;
    } catch (const ImageError&) {
    }
    context.err << "diskorra-cli: warning: " << printable(output)
                << ": the console's hard disk (FATX) cannot hold this name: " << printable(problem) << advice << '\n';
}

void readBack(const std::string& output, const std::vector<std::string>& written, const OutputFormat& format,
              int maxParts, const std::vector<std::string>& alongside) {
    if (format.kind == ContainerKind::Plain && written.size() == 1) return;
    const std::vector<std::string> problems = readBackProblems(written, format.kind, format.split, -1, maxParts);
    if (problems.empty()) return;
    std::string removed;
    std::vector<std::string> files = written;
    files.insert(files.end(), alongside.begin(), alongside.end());
    // A failed removal does not end the loop: the other files are still tried, and each reason is
    // added to the message.
    for (const std::string& path : files) {
        if (const std::string why = host::removeFile(path); !why.empty())
            removed += "; " + path + " could not be removed: " + why;
    }
    // Only the first problem is spelled out; with three of them the message goes on with "(and 2
    // more)".
    throw CliError("Wrote " + output + " but read back, it breaks the loaders' rules: " + problems.front() +
                   (problems.size() > 1 ? " (and " + std::to_string(problems.size() - 1) + " more)" : "") +
                   "; it was removed" + removed);
}

std::string manifestPath(const std::string& output) {
    // The repair verb finds a stopped run's manifest through this same function, so a change here
    // moves both.
    return fs::joinPath(fs::parentPath(output), fs::stripExtension(fs::baseName(output)) + ".sha1");
}

namespace {

// The manifest's lines for the parts as written, read from their starts.
std::string manifestText(const std::vector<Stream*>& parts) {
    std::string text;
    std::vector<char> buffer(1 << 20);
    for (Stream* part : parts) {
        auto digest = makeDigest(DigestAlgorithm::Sha1);
        std::int64_t read = 0;
        // If the seek fails, read stays 0 and the size check below throws for any part that is not
        // empty.
        if (part->seek(0))
            for (std::size_t n; (n = part->read(buffer.data(), buffer.size())) > 0; read += std::int64_t(n))
                digest->update(buffer.data(), n);
        // The loop ends on a zero read, whether from the end or an error; only the count tells
        // them apart, and without this check the digest of a cut-off part would enter the
        // manifest.
        if (read != part->size()) throw ImageError(ErrorKind::Host, "Cannot read back file " + part->path(), part->lastError());
        text += checksumLine(digest->finishHex(), fs::baseName(part->path())) + "\n";
    }
    return text;
}

} // namespace

ImageOptions withManifest(ImageOptions options, const std::string& output) {
    options.companion = ImageOptions::Companion{manifestPath(output), manifestText};
    return options;
}

} // namespace diskorra::cli
