// The core's ReportSink for the main window's operations: the window owns one
// and hands it to the operation thread, which calls it on the window's thread.
#pragma once

#include "image/report_sink.hpp"

namespace diskorra::ui {

class TForm1;

class WindowSink : public ReportSink {
public:
    explicit WindowSink(TForm1& window) : window_(window) {}

    // Status and detail lines, progress bar, painting, notices and console, as the window shows them.
    void setStatus(const std::string& text) override;
    void setDetail(const std::string& text) override;
    void setProgressMax(int max) override;
    void setProgressPosition(int position) override;
    void refresh() override;
    void notice(const std::string& text, const std::string& caption) override;
    void debugLog(const std::string& text) override;

private:
    TForm1& window_;
};

} // namespace diskorra::ui
