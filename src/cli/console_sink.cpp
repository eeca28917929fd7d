// Progress line, trace lines and notices of the command-line tool.
#include "cli/console_sink.hpp"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace diskorra::cli {

namespace {

const std::string kSeparator = " | ";

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Terminal columns taken by UTF-8 text, one per code point (names are rarely wide).
std::size_t columnsOf(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !isContinuationByte(c); }));
}

// The first `columns` code points of text.
std::string firstColumns(const std::string& text, std::size_t columns) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isContinuationByte(text[i]) && seen++ == columns) return text.substr(0, i);
    }
    return text;
}

// The last `columns` code points of text.
std::string lastColumns(const std::string& text, std::size_t columns) {
    std::size_t total = columnsOf(text);
    if (columns >= total) return text;
    std::string head = firstColumns(text, total - columns);
    return text.substr(head.size());
}

// Cuts text to at most `columns` columns by taking out its middle; the end,
// where a name and its extension are, keeps the larger part.
std::string fitColumns(const std::string& text, std::size_t columns) {
    if (columnsOf(text) <= columns) return text;
    if (columns <= 3) return firstColumns(text, columns);
    std::size_t head = (columns - 3) / 3;
    return firstColumns(text, head) + "..." + lastColumns(text, columns - 3 - head);
}

} // namespace

ConsoleSink::ConsoleSink(std::ostream& err, bool showProgress, bool showTrace, int columns)
    : err_(err), showProgress_(showProgress), showTrace_(showTrace), columns_(columns) {}

ConsoleSink::ConsoleSink(const CliContext& context)
    : ConsoleSink(context.err, context.terminal.isTerminal && !context.quiet, context.debug && !context.quiet,
                  context.terminal.columns) {}

ConsoleSink::~ConsoleSink() { finish(); }

void ConsoleSink::setProgressPosition(int position) {
    position_ = position;
    if (showProgress_) draw(composeLine());
}

void ConsoleSink::refresh() {
    if (showProgress_) draw(composeLine());
}

void ConsoleSink::notice(const std::string& text, const std::string&) { notices_.push_back(joinLines(text)); }

void ConsoleSink::debugLog(const std::string& text) {
    if (!showTrace_) return;
    std::string onScreen = drawn_;
    clearLine();
    err_ << printable(text) << '\n';
    if (!onScreen.empty()) draw(onScreen);
    else err_.flush();
}

void ConsoleSink::finish() { clearLine(); }

std::string ConsoleSink::composeLine() const {
    std::string percent;
    if (max_ > 0) {
        std::int64_t value = std::clamp<std::int64_t>(std::int64_t{position_} * 100 / max_, 0, 100);
        percent = std::to_string(value) + "%";
    }
    auto joinParts = [&](const std::string& status, const std::string& detail) {
        std::string line = status;
        for (const std::string* part : std::initializer_list<const std::string*>{&detail, &percent}) {
            if (part->empty()) continue;
            if (!line.empty()) line += kSeparator;
            line += *part;
        }
        return line;
    };
    // The last column stays free: writing into it makes some terminals wrap.
    std::size_t width = columns_ > 1 ? static_cast<std::size_t>(columns_ - 1) : 1;
    std::string line = joinParts(status_, detail_);
    if (columnsOf(line) <= width) return line;

    // Too wide: the percent stays whole; status and detail share the rest, the
    // detail (usually a file name) keeping at least half when the status is long.
    std::size_t fixed = (percent.empty() ? 0 : kSeparator.size() + percent.size()) +
                        (status_.empty() || detail_.empty() ? 0 : kSeparator.size());
    constexpr std::size_t kNarrowest = 8;
    if (width < fixed + kNarrowest) return fitColumns(line, width);
    std::size_t available = width - fixed;
    std::size_t statusColumns = columnsOf(status_);
    std::size_t detailColumns = columnsOf(detail_);
    std::size_t detailShare = std::min(detailColumns, std::max(available > statusColumns ? available - statusColumns : 0,
                                                               available / 2));
    std::size_t statusShare = available - detailShare;
    return joinParts(fitColumns(status_, statusShare), fitColumns(detail_, detailShare));
}

void ConsoleSink::draw(const std::string& line) {
    if (line == drawn_) return;
    std::size_t width = columnsOf(line);
    err_ << '\r' << line;
    // Blanks over whatever the longer previous line left.
    if (width < drawnWidth_) err_ << std::string(drawnWidth_ - width, ' ') << '\r' << line;
    err_.flush();
    drawn_ = line;
    drawnWidth_ = width;
}

void ConsoleSink::clearLine() {
    if (drawnWidth_ == 0 && drawn_.empty()) return;
    err_ << '\r' << std::string(drawnWidth_, ' ') << '\r';
    err_.flush();
    drawn_.clear();
    drawnWidth_ = 0;
}

} // namespace diskorra::cli
