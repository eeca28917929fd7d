// The worker thread, the sink it reports through, and the hand-over of each report.
#include "ui/operation_thread.hpp"

#include "image/image_error.hpp"

#include <memory>

namespace diskorra::ui {

// The sink the operation sees: every report is carried to the shown sink.
class OperationThread::Relay : public ReportSink {
public:
    explicit Relay(OperationThread& owner) : owner_(owner) {}

    void setStatus(const std::string& text) override {
        owner_.carry([text](ReportSink& shown) { shown.setStatus(text); });
    }
    void setDetail(const std::string& text) override {
        owner_.carry([text](ReportSink& shown) { shown.setDetail(text); });
    }
    void setProgressMax(int max) override {
        owner_.carry([max](ReportSink& shown) { shown.setProgressMax(max); });
    }
    void setProgressPosition(int position) override {
        owner_.carry([position](ReportSink& shown) { shown.setProgressPosition(position); });
    }
    void refresh() override {
        owner_.carry([](ReportSink& shown) { shown.refresh(); });
    }
    void notice(const std::string& text, const std::string& caption) override {
        owner_.carry([text, caption](ReportSink& shown) { shown.notice(text, caption); });
    }
    void debugLog(const std::string& text) override {
        owner_.carry([text](ReportSink& shown) { shown.debugLog(text); });
    }
    // The window shows no whole-operation total, so those reports stay here.
    bool cancelRequested() override { return owner_.cancel_; }

private:
    OperationThread& owner_;
};

OperationThread::OperationThread(ReportSink& shown) : shown_(shown), relay_(std::make_unique<Relay>(*this)) {}

OperationThread::~OperationThread() {
    if (!worker_.joinable()) return;
    cancel_ = true;
    {
        // Reports still queued for this object die with it; the worker no longer waits for them.
        std::lock_guard lock(mutex_);
        detached_ = true;
    }
    carried_.notify_all();
    worker_.join();
}

void OperationThread::start(Job job) {
    Q_ASSERT(!running());
    cancel_ = false;
    worker_ = std::thread([this, job = std::move(job)] {
        Outcome outcome = Outcome::Done;
        QString failure;
        try {
            if (!job(*relay_)) outcome = Outcome::Declined;
        } catch (const OperationCancelled&) {
            outcome = Outcome::Cancelled;
        } catch (const std::exception& error) {
            // With the host's reason, as the command-line tool shows it.
            outcome = Outcome::Failed;
            failure = QString::fromStdString(errorText(error));
        }
        std::lock_guard lock(mutex_);
        if (!detached_)
            QMetaObject::invokeMethod(this, [this, outcome, failure] { finish(outcome, failure); }, Qt::QueuedConnection);
    });
}

void OperationThread::carry(std::function<void(ReportSink&)> call) {
    // BlockingQueuedConnection would hand over the same way, but could not be let go of by the destructor.
    auto done = std::make_shared<bool>(false);
    std::unique_lock lock(mutex_);
    if (detached_) return;
    QMetaObject::invokeMethod(
        this,
        [this, call = std::move(call), done] {
            call(shown_);
            std::lock_guard guard(mutex_);
            *done = true;
            carried_.notify_all();
        },
        Qt::QueuedConnection);
    carried_.wait(lock, [&] { return *done || detached_; });
}

void OperationThread::finish(Outcome outcome, const QString& failure) {
    worker_.join();
    emit ended(outcome, failure);
}

} // namespace diskorra::ui
