// The command-line tool: its options, its verbs, and the one place where
// failures become messages and exit codes.
#include "cli/cli_app.hpp"

#include "cli/commands.hpp"
#include "cli/help_format.hpp"
#include "image/image_error.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

namespace diskorra::cli {

namespace {

constexpr const char* kProgram = "diskorra-cli";
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130; // as a shell reports a program ended by SIGINT
const char* const kHelpPointer = "Run with --help for more information.";

void reportFailure(std::ostream& err, const std::string& text) {
    err << kProgram << ": " << printable(joinLines(text)) << std::endl;
}

// Edits (insert, delete, replace, swap two neighbours) that turn a into b.
std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// The verb a mistyped word most likely meant: within two edits, and fewer than half its letters.
std::optional<std::string> nearestVerb(const std::string& word, const CLI::App& app) {
    std::optional<std::string> best;
    std::size_t bestDistance = 3;
    for (const CLI::App* verb : app.get_subcommands([](const CLI::App*) { return true; })) {
        const std::size_t distance = editDistance(word, verb->get_name());
        if (distance < bestDistance && distance * 2 < verb->get_name().size()) {
            best = verb->get_name();
            bestDistance = distance;
        }
    }
    return best;
}

// The first argument that is not a switch names the verb (the program's
// switches take no values). CLI11 would call an unknown one an unexpected
// argument; a newcomer is better served by its name and the nearest verb.
std::optional<std::string> unknownVerbError(int argc, const char* const* argv, const CLI::App& app) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || word == "-h" || word == "--version") return std::nullopt;
        if (!word.empty() && word[0] == '-') continue;
        const auto verbs = app.get_subcommands([&](const CLI::App* verb) { return verb->check_name(word); });
        if (!verbs.empty()) return std::nullopt;
        std::string text = "unknown command \"" + printable(word) + "\"";
        if (auto verb = nearestVerb(word, app)) text += "; did you mean \"" + *verb + "\"?";
        return text;
    }
    return std::nullopt;
}

} // namespace

void addOutputSwitches(CLI::App& app, CliContext& context) {
    CLI::Option* quiet = app.add_flag("-q,--quiet", context.quiet, "Print nothing but errors (list and info still print their listing)");
    CLI::Option* debug = app.add_flag("--debug", context.debug, "Write the trace lines of the operation to stderr");
    quiet->excludes(debug);
}

int runCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err, TerminalInfo terminal,
           std::function<bool()> cancelRequested) {
    CliContext context{out, err, terminal, false, false, std::move(cancelRequested), {}};

    CLI::App app{"Extracts Xbox game-disc images (XDVDFS) into directory trees and builds images from trees.",
                 kProgram};
    app.formatter(std::make_shared<HelpFormatter>()); // the verbs take it from the app
    app.set_version_flag("--version", std::string(kProgram) + " " + DISKORRA_VERSION);
    addOutputSwitches(app, context);
    app.require_subcommand(1);
    app.fallthrough(); // the switches may also follow the verb
    app.allow_windows_style_options(false); // "/dir" is a path on every host
    app.failure_message([](const CLI::App*, const CLI::Error& e) {
        return std::string(kProgram) + ": " + printable(e.what()) + "\n" + kHelpPointer + "\n";
    });

    setupExtract(app, context);
    setupBuild(app, context);
    setupList(app, context);
    setupInfo(app, context);
    setupHash(app, context);
    setupVerify(app, context);
    setupGet(app, context);
    setupMount(app, context);
    setupConvert(app, context);
    setupRepair(app, context);

    if (auto unknown = unknownVerbError(argc, argv, app)) {
        err << kProgram << ": " << *unknown << "\n" << kHelpPointer << std::endl;
        return kExitUsage;
    }

    // Verbs run inside parse(), after the whole command line was accepted.
    try {
        app.parse(argc, argv);
        // A listing cut short by a full disk or a closed stdout is no success.
        if (!out.flush()) throw CliError("Cannot write to standard output");
        return 0;
    } catch (const CLI::ParseError& e) {
        int code = app.exit(e, out, err);
        return code == static_cast<int>(CLI::ExitCodes::Success) ? 0 : kExitUsage;
    } catch (const FailuresReported&) {
        return kExitFailure;
    } catch (const OperationCancelled& e) {
        // The verb's sink has wiped the progress line on its way out.
        reportFailure(err, errorText(e));
        return kExitInterrupted;
    } catch (const std::exception& e) {
        reportFailure(err, errorText(e));
    } catch (...) {
        reportFailure(err, "unexpected failure");
    }
    return kExitFailure;
}

} // namespace diskorra::cli
