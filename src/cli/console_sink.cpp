// Progress line, trace lines and notices of the command-line tool.
#include "cli/console_sink.hpp"

#include "cli/sizes.hpp"
#include "host/interrupt.hpp"

#include <algorithm>
#include <chrono>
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

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The rate needs some time behind it before it means anything.
constexpr double kRateAfterSeconds = 1.0;
// Blocks arrive hundreds of times a second; the line is redrawn at most this often.
constexpr double kRedrawEverySeconds = 0.2;

} // namespace

ConsoleSink::ConsoleSink(std::ostream& err, bool showProgress, bool showTrace, int columns, Clock clock,
                         std::function<bool()> cancelRequested)
    : err_(err), showProgress_(showProgress), showTrace_(showTrace), columns_(columns),
      clock_(clock ? std::move(clock) : Clock(steadySeconds)), cancelRequested_(std::move(cancelRequested)) {}

ConsoleSink::ConsoleSink(const CliContext& context)
    : ConsoleSink(context.err, context.terminal.isTerminal && !context.quiet, context.debug && !context.quiet,
                  context.terminal.columns, context.clock,
                  context.cancelRequested ? context.cancelRequested : std::function<bool()>(host::interruptRequested)) {}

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

void ConsoleSink::setTotalBytes(std::int64_t total) {
    totalBytes_ = total;
    doneBytes_ = 0;
    startedAt_ = drawnAt_ = clock_();
}

void ConsoleSink::addBytesDone(std::int64_t bytes) {
    doneBytes_ += bytes;
    if (!showProgress_) return;
    const double now = clock_();
    if (now - drawnAt_ < kRedrawEverySeconds) return;
    drawnAt_ = now;
    draw(composeLine());
}

void ConsoleSink::finish() { clearLine(); }

// The percent of the whole operation once its total is known, with the rate
// and the time left once they mean something; until then the bar's percent.
std::string ConsoleSink::progressPart() const {
    if (totalBytes_ < 0) {
        if (max_ <= 0) return "";
        return std::to_string(std::clamp<std::int64_t>(std::int64_t{position_} * 100 / max_, 0, 100)) + "%";
    }
    if (totalBytes_ == 0) return "";
    const std::int64_t done = std::min(doneBytes_, totalBytes_);
    std::string part = std::to_string(done * 100 / totalBytes_) + "%";
    const double elapsed = clock_() - startedAt_;
    if (elapsed >= kRateAfterSeconds && done > 0) {
        const double rate = double(done) / elapsed;
        part += kSeparator + humanBytes(std::int64_t(rate)) + "/s";
        part += kSeparator + clockTime(std::int64_t(double(totalBytes_ - done) / rate + 0.5)) + " left";
    }
    return part;
}

std::string ConsoleSink::composeLine() const {
    const std::string percent = progressPart();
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
