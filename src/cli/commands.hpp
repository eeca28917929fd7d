// The verbs of the command-line tool; each adds its subcommand to the app.
#pragma once

#include "builder/table_layout.hpp"
#include "cli/cli_context.hpp"

#include <CLI/CLI.hpp>

namespace diskorra::cli {

// -q and --debug, on the program and again on each verb, so that each verb's help lists them.
void addOutputSwitches(CLI::App& app, CliContext& context);

void setupExtract(CLI::App& app, CliContext& context);
void setupBuild(CLI::App& app, CliContext& context);
void setupList(CLI::App& app, CliContext& context);
void setupInfo(CLI::App& app, CliContext& context);
void setupHash(CLI::App& app, CliContext& context);
void setupVerify(CLI::App& app, CliContext& context);
void setupGet(CLI::App& app, CliContext& context);
void setupMount(CLI::App& app, CliContext& context);
void setupConvert(CLI::App& app, CliContext& context);
void setupRepair(CLI::App& app, CliContext& context);

// --layout chain|console, shared by the verbs that write images; keep adds
// the kept layout, which only a conversion has.
void addLayoutOption(CLI::App& verb, TableLayout& layout, bool keep);

} // namespace diskorra::cli
