// The command-line tool: its options, its verbs, and the one place where
// failures become messages and exit codes.
#include "cli/cli_app.hpp"

#include "cli/commands.hpp"

#include <CLI/CLI.hpp>

#include <exception>

namespace diskorra::cli {

namespace {

constexpr const char* kProgram = "diskorra-cli";
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

void reportFailure(std::ostream& err, const std::string& text) {
    err << kProgram << ": " << printable(joinLines(text)) << std::endl;
}

} // namespace

int runCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err, TerminalInfo terminal) {
    CliContext context{out, err, terminal};

    CLI::App app{"Extracts Xbox game-disc images (XDVDFS) into directory trees and builds images from trees.",
                 kProgram};
    app.set_version_flag("--version", std::string(kProgram) + " " + DISKORRA_VERSION);
    CLI::Option* quiet = app.add_flag("-q,--quiet", context.quiet, "Print nothing but errors (list and info still print their listing)");
    CLI::Option* debug = app.add_flag("--debug", context.debug, "Write the trace lines of the operation to stderr");
    quiet->excludes(debug);
    app.require_subcommand(1);
    app.fallthrough(); // the switches may also follow the verb
    app.failure_message([](const CLI::App*, const CLI::Error& e) {
        return std::string(kProgram) + ": " + e.what() + "\nRun with --help for more information.\n";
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
    } catch (const std::exception& e) {
        reportFailure(err, e.what());
    } catch (...) {
        reportFailure(err, "unexpected failure");
    }
    return kExitFailure;
}

} // namespace diskorra::cli
