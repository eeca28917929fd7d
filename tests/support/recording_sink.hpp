// A report sink that records every call as one line of text, in order.
#pragma once

#include "image/report_sink.hpp"

#include <string>
#include <vector>

namespace diskorra::test {

class RecordingSink : public ReportSink {
public:
    void setStatus(const std::string& text) override { calls.push_back("status " + text); }
    void setDetail(const std::string& text) override { calls.push_back("detail " + text); }
    void setProgressMax(int max) override { calls.push_back("max " + std::to_string(max)); }
    void setProgressPosition(int position) override { calls.push_back("position " + std::to_string(position)); }
    void refresh() override { calls.push_back("refresh"); }
    void notice(const std::string& text, const std::string& caption) override { calls.push_back("notice " + caption + " " + text); }
    void debugLog(const std::string& text) override { calls.push_back("log " + text); }

    // Only the calls that start with prefix.
    std::vector<std::string> only(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }

    std::vector<std::string> calls;
};

} // namespace diskorra::test
