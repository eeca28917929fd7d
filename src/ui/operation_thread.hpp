// Runs an operation on a thread of its own so that the window stays painted,
// carrying the operation's reports over to the sink that shows them.
#pragma once

#include "image/report_sink.hpp"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace diskorra::ui {

class OperationThread : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Done,      // the operation returned true
        Declined,  // it returned false, having said why through the sink
        Cancelled, // it stopped because a stop was asked for
        Failed,    // it threw; the text is the exception's
    };
    Q_ENUM(Outcome)
    // The operation; it reports through the sink it is given, and only through it.
    using Job = std::function<bool(ReportSink&)>;

    // shown: the sink that shows the reports (the window's); it is called on this object's thread only.
    explicit OperationThread(ReportSink& shown);
    // Asks a running operation to stop and waits for it, dropping its reports.
    ~OperationThread() override;

    // Starts job when none is running; ended() follows on this object's thread once it has returned or thrown.
    void start(Job job);
    // From start() until just before ended().
    bool running() const { return worker_.joinable(); }
    // The operation's sink answers cancelRequested() with true from now until it ends.
    void requestCancel() { cancel_ = true; }
    bool cancelRequested() const { return cancel_; }

signals:
    void ended(diskorra::ui::OperationThread::Outcome outcome, const QString& failure);

private:
    class Relay;

    // Called on the worker: runs call with the shown sink on this object's
    // thread and returns when it has, so each report is shown before the next
    // and a notice holds the operation until it is dismissed.
    void carry(std::function<void(ReportSink&)> call);
    void finish(Outcome outcome, const QString& failure);

    ReportSink& shown_;
    std::unique_ptr<Relay> relay_;
    std::thread worker_;
    std::atomic<bool> cancel_ = false;
    // Guards detached_ and the hand-over of each report.
    std::mutex mutex_;
    std::condition_variable carried_;
    bool detached_ = false; // set by the destructor: reports are dropped from then on
};

} // namespace diskorra::ui
