// The report sink of the command-line tool: one redrawn progress line on a
// terminal, trace lines on request, notices kept for the verb to report.
#pragma once

#include "cli/cli_context.hpp"
#include "image/report_sink.hpp"

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace diskorra::cli {

class ConsoleSink : public ReportSink {
public:
    ConsoleSink(std::ostream& err, bool showProgress, bool showTrace, int columns);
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

    // Wipes the progress line so that what follows starts on a clean line.
    void finish();
    // Notice texts, lines joined, in the order given.
    const std::vector<std::string>& notices() const { return notices_; }

private:
    std::string composeLine() const;
    void draw(const std::string& line);
    void clearLine();

    std::ostream& err_;
    bool showProgress_;
    bool showTrace_;
    int columns_;
    std::string status_;
    std::string detail_;
    int max_ = 0;
    int position_ = 0;
    std::string drawn_;        // the line on screen now, "" when none
    std::size_t drawnWidth_ = 0;
    std::vector<std::string> notices_;
};

} // namespace diskorra::cli
