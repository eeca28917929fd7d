// The report sink of the command-line tool: one redrawn progress line on a
// terminal (status, detail, and the whole operation's percent, rate and time
// left), trace lines on request, notices kept for the verb to report, and the
// interrupt flag passed on as the request to stop. Every verb that runs an
// operation reports through it.
#pragma once

#include "cli/cli_context.hpp"
#include "image/report_sink.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace diskorra::cli {

class ConsoleSink : public ReportSink {
public:
    // Seconds from any fixed start; tests pass their own.
    using Clock = std::function<double()>;

    ConsoleSink(std::ostream& err, bool showProgress, bool showTrace, int columns, Clock clock = {},
                std::function<bool()> cancelRequested = {});
    explicit ConsoleSink(const CliContext& context);
    ~ConsoleSink() override; // leaves no half-drawn progress line behind
    ConsoleSink(const ConsoleSink&) = delete;
    ConsoleSink& operator=(const ConsoleSink&) = delete;

    void setStatus(const std::string& text) override { status_ = printable(text); }
    void setDetail(const std::string& text) override { detail_ = printable(text); }
    void setProgressMax(int max) override { max_ = max; }
    void setProgressPosition(int position) override;
    void refresh() override;
    void notice(const std::string& text, const std::string& caption) override;
    void debugLog(const std::string& text) override;
    void setTotalBytes(std::int64_t total) override;
    void setTotalFiles(std::int64_t total) override { totalFiles_ = total; }
    void addBytesDone(std::int64_t bytes) override;
    bool cancelRequested() override { return cancelRequested_ && cancelRequested_(); }

    // Wipes the progress line so that what follows starts on a clean line.
    void finish();
    // Notice texts, lines joined, in the order given.
    const std::vector<std::string>& notices() const { return notices_; }
    // The totals the operation told, which the progress line counts against
    // (the success lines count from the operations' results).
    std::int64_t totalBytes() const { return totalBytes_; }
    std::int64_t totalFiles() const { return totalFiles_; }

private:
    std::string progressPart() const;
    std::string composeLine() const;
    void draw(const std::string& line);
    void clearLine();

    std::ostream& err_;
    bool showProgress_;
    bool showTrace_;
    int columns_;
    Clock clock_;
    std::function<bool()> cancelRequested_;
    std::string status_;
    std::string detail_;
    int max_ = 0;
    int position_ = 0;
    std::int64_t totalBytes_ = -1; // -1 until the operation tells it
    std::int64_t totalFiles_ = 0;
    std::int64_t doneBytes_ = 0;
    double startedAt_ = 0;        // when the total was told
    double drawnAt_ = 0;          // when the line was last redrawn for a block
    std::string drawn_;        // the line on screen now, "" when none
    std::size_t drawnWidth_ = 0;
    std::vector<std::string> notices_;
};

} // namespace diskorra::cli
