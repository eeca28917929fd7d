// The seam through which every operation, reading an image or writing one,
// reports to whoever shows it and is asked whether to stop.
#pragma once

#include "image/image_error.hpp"

#include <cstdint>
#include <string>

namespace diskorra {

// All texts are UTF-8. Calls come from the thread running the operation.
class ReportSink {
public:
    virtual ~ReportSink() = default;
    virtual void setStatus(const std::string& text) = 0;
    virtual void setDetail(const std::string& text) = 0;
    virtual void setProgressMax(int max) = 0;
    virtual void setProgressPosition(int position) = 0;
    virtual void refresh() = 0;
    virtual void notice(const std::string& text, const std::string& caption) = 0;
    virtual void debugLog(const std::string& text) = 0;
    // Whole-operation progress, for front ends that show a total: the bytes of
    // file data the operation will move, told once before the first file, then
    // every block as it is moved.
    virtual void setTotalBytes(std::int64_t) {}
    virtual void addBytesDone(std::int64_t) {}
    // The files the operation will write (an extraction's files, a build's
    // sources), told with the total bytes.
    virtual void setTotalFiles(std::int64_t) {}
    // Asked between blocks of work; true stops the operation with OperationCancelled.
    virtual bool cancelRequested() { return false; }
};

class NullReportSink : public ReportSink {
public:
    void setStatus(const std::string&) override {}
    void setDetail(const std::string&) override {}
    void setProgressMax(int) override {}
    void setProgressPosition(int) override {}
    void refresh() override {}
    void notice(const std::string&, const std::string&) override {}
    void debugLog(const std::string&) override {}
};

// Throws OperationCancelled when the sink asks for the operation to stop.
inline void checkCancelled(ReportSink& sink) {
    if (sink.cancelRequested()) throw OperationCancelled();
}

} // namespace diskorra
