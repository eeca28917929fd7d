// TForm1, the main window: the four path boxes with their Browse buttons, the
// two operations, and the status area that shows the operations' reports.
#pragma once

#include "image/report_sink.hpp"
#include "ui/operation_thread.hpp"
#include "ui/window_sink.hpp"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;

namespace diskorra::ui {

class Dialogs;
class ProgressBar;
class PushButton;
class TForm2;
class TForm3;
class TForm4;

// The two operations the window runs, each given the paths as typed; tests put their own in place.
struct Operations {
    std::function<bool(const std::string& image, const std::string& targetDir, ReportSink& sink)> extract;
    std::function<void(const std::string& image, const std::string& contentRoot, ReportSink& sink)> create;
};

// The real operations: extractISO and createISO.
Operations imageOperations();

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(Dialogs& dialogs);

    // The windows made after this one; the program makes all four before the first show.
    void attach(TForm2& chooser, TForm3& disclaimer, TForm4& console);
    // Command-line arguments, without the program name.
    void setArguments(const QStringList& arguments) { arguments_ = arguments; }
    void setOperations(Operations operations) { operations_ = std::move(operations); }

    // From the start of a run until its controls are enabled again.
    bool operationRunning() const { return running_; }

    // The status area, notices and console, as the operations' sink (WindowSink) reaches them.
    void setStatus(const std::string& text);
    void setDetail(const std::string& text);
    void setProgressMax(int max);
    void setProgressPosition(int position);
    // Paints the whole window (and the console) before it returns.
    void refresh();
    void notice(const std::string& text, const std::string& caption);
    // A new last line in the console while it is showing; nothing otherwise.
    void debugLog(const std::string& text);

    // The start-up checks run by the first show, before the window is drawn.
    void setVisible(bool visible) override;

public slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void FormShow();

signals:
    // The window was closed, which ends the program.
    void closed();
    // A run is over and its controls are enabled again.
    void operationEnded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void chooseDirectory(QLineEdit* edit);
    struct RunTexts;
    static const RunTexts kExtractRun;
    static const RunTexts kCreateRun;

    void setControlsEnabled(bool enabled);
    // A run refused by the checks before it: the status area and a notice say why.
    void refuse(const RunTexts& texts, const std::string& why);
    // A run the user declined at the question before it ("Replace it?": No).
    void declined(const RunTexts& texts);
    void startOperation(OperationThread::Job job, const RunTexts& texts);
    void operationFinished(OperationThread::Outcome outcome, const QString& failure);

    Dialogs& dialogs_;
    TForm2* chooser_ = nullptr;
    TForm3* disclaimer_ = nullptr;
    TForm4* console_ = nullptr;
    QStringList arguments_;
    Operations operations_ = imageOperations();
    bool closedWhileShowing_ = false;
    bool running_ = false;
    bool closeWhenEnded_ = false; // the user chose to stop the run and end the program
    const RunTexts* run_ = nullptr; // the texts of the current or last run
    std::string lastNotice_;         // the last notice the current run showed

    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    PushButton* Button1;
    PushButton* Button2;
    PushButton* Button3;
    PushButton* Button4;
    PushButton* Button5;
    PushButton* Button6;
    QLabel* Label7;
    QLabel* Label8;
    ProgressBar* ProgressBar2;

    // The sink the operations report through, and, last so that it goes first,
    // the thread: a run still going is stopped before the sink and the controls go.
    WindowSink sink_{*this};
    OperationThread operation_{sink_};
};

} // namespace diskorra::ui
