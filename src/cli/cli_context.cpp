// Helpers every verb of the command-line tool uses.
#include "cli/cli_context.hpp"

#include "host/console.hpp"
#include "host/fs.hpp"
#include "image/part_names.hpp"
#include "image/utf8.hpp"

#include <CLI/CLI.hpp>

namespace diskorra::cli {

TerminalInfo stderrTerminal() {
    TerminalInfo info;
    const host::StderrTerminal terminal = host::stderrTerminal();
    info.isTerminal = terminal.isTerminal;
    if (terminal.columns > 0) info.columns = terminal.columns;
    return info;
}

std::string joinLines(const std::string& text) {
    std::string joined;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            if (!joined.empty() && joined.back() != ' ') joined += ' ';
        } else {
            joined += c;
        }
    }
    while (!joined.empty() && joined.back() == ' ') joined.pop_back();
    return joined;
}

std::string printable(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto [code, length] = decodeUtf8(text, i);
        // A byte that starts no valid sequence (a host name in another encoding) counts as one character.
        if (length == 0 || code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F)) {
            shown += '?';
            i += length == 0 ? 1 : length;
            continue;
        }
        shown.append(text, i, length);
        i += length;
    }
    return shown;
}

void requireCompatibleSwitches(const CliContext& context) {
    if (context.quiet && context.debug) throw CLI::ExcludesError("--quiet", "--debug");
}

void requireImageFile(const std::string& imagePath) {
    // NAME.iso may name a split set kept only as NAME.1.iso, NAME.2.iso, ...
    if (imageFilesPresent(imagePath, fs::fileExists)) return;
    // Something that is there but no file is said as what it is, not as missing.
    if (const std::string kind = fs::nonFileKind(imagePath); !kind.empty())
        throw CliError("Cannot open file " + imagePath + ": it is " + kind + ", not a file");
    if (fs::entryExists(imagePath))
        throw CliError("Cannot open file " + imagePath + ": it is a symbolic link to nothing");
    throw CliError("No such image file: " + imagePath);
}

} // namespace diskorra::cli
