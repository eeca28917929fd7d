// Helpers every verb of the command-line tool uses.
#include "cli/cli_context.hpp"

#include "host/console.hpp"
#include "host/fs.hpp"
#include "image/part_names.hpp"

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

namespace {

// Bytes of the well-formed UTF-8 sequence at text[i] (no overlong forms, no
// surrogates, nothing past U+10FFFF), or 0 when there is none; code gets its value.
std::size_t utf8Sequence(const std::string& text, std::size_t i, char32_t& code) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return 0;
    code = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    static const char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

} // namespace

std::string printable(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        const std::size_t length = utf8Sequence(text, i, code);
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
    const std::string firstPart = firstSplitPart(imagePath);
    if (!fs::fileExists(imagePath) && (firstPart.empty() || !fs::fileExists(firstPart)))
        throw CliError("No such image file: " + imagePath);
}

} // namespace diskorra::cli
