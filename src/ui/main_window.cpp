// TForm1: layout, the Browse handlers, both operations and the status area.
#include "ui/main_window.hpp"

#include "builder/create_iso.hpp"
#include "extract/extract_iso.hpp"
#include "host/fs.hpp"
#include "image/container_kinds.hpp"
#include "image/part_names.hpp"
#include "ui/debug_window.hpp"
#include "ui/dialogs.hpp"
#include "ui/dir_select_window.hpp"
#include "ui/disclaimer_window.hpp"
#include "ui/progress_bar.hpp"
#include "ui/push_button.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/window_setup.hpp"
#include "ui/xp_group_box.hpp"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>

#include <optional>
#include <QStringList>

namespace diskorra::ui {

namespace {

const QString kBrowse = QStringLiteral("Browse");
const QString kIsoFilter = QStringLiteral("ISO File (*.ISO)|*.ISO");
// Every kind the reader takes; split parts end in the same extensions.
QString imageFilter() {
    QStringList patterns;
    for (const ContainerRecord& record : containerKinds()) patterns << QStringLiteral("*.") + QLatin1String(record.extension);
    return QStringLiteral("Xbox images (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")|") +
           patterns.join(QLatin1Char(';'));
}
const QString kWaiting = QStringLiteral("Waiting for User-Interaction.");

const char* const kExtractCaption = "Extract ISO Notice:";
const char* const kCreateCaption = "Create ISO Notice:";
const char* const kExtracted = "ISO File successfully extracted.";
const char* const kCreated = "ISO File successfully created.";
const QString kStopQuestion = QStringLiteral("An operation is still running.\rStop it and quit?");

// A notice or an error on the one-line status and detail labels.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

// NAME.iso names a split set kept only as NAME.1.iso, NAME.2.iso, ..., as on the command line.
bool imageFileExists(const std::string& path) { return imageFilesPresent(path, fs::fileExists); }

// Nothing the user has is replaced without a Yes.
QString replaceImageQuestion(const std::string& image) {
    return QString::fromStdString(image) + QStringLiteral(" already exists.\rReplace it?");
}
QString replaceFilesQuestion(const std::string& dir) {
    return QString::fromStdString(dir) +
           QStringLiteral(" is not empty: files in it with the names of the image's files will be replaced.\rReplace them?");
}

bool directoryHasEntries(const std::string& dir) {
    const auto entries = fs::listDirectory(dir);
    return entries && !entries->empty();
}

// The first argument with its letters A to Z lowered, and nothing else changed.
QString asciiLowered(QString text) {
    for (QChar& c : text)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + ('a' - 'A'));
    return text;
}

} // namespace

// What the status area says at the end of each kind of run.
struct TForm1::RunTexts {
    const char* success;
    const char* caption;
    const char* notDone;  // refused before the run, declined by it, or failed
    const char* stopped;  // stopped at the user's request
};

const TForm1::RunTexts TForm1::kExtractRun{kExtracted, kExtractCaption, "ISO File not extracted.",
                                          "Extraction stopped: the target directory holds an incomplete tree."};
const TForm1::RunTexts TForm1::kCreateRun{kCreated, kCreateCaption, "ISO File not created.",
                                         "Build stopped: no image was written."};

TForm1::TForm1(Dialogs& dialogs) : dialogs_(dialogs) {
    setObjectName(QStringLiteral("Form1"));
    setUpToolWindow(*this, kWindowCaption, 433, 383, tahoma8());

    auto* about = addGroup(this, "XPGroupBox1", QStringLiteral("About :"), {8, 8, 417, 57});
    addLabel(about, "Label5", QStringLiteral("DISKORRA - XBox ISO Extractor/Rebuilder"), {8, 16, 401, 17}, Qt::AlignHCenter);
    addLabel(about, "Label6", QStringLiteral("Release 1.1 by MIRVALDE - for backups of the discs you own"),
             {8, 32, 401, 17}, Qt::AlignHCenter);

    auto* extractor = addGroup(this, "XPGroupBox2", QStringLiteral("XBox ISO Extractor :"), {8, 72, 417, 97});
    addLabel(extractor, "Label1", QStringLiteral("Source ISO File : "), {8, 16, 83, 13});
    addLabel(extractor, "Label2", QStringLiteral("Target Directory : "), {8, 40, 89, 13});
    Edit1 = addEdit(extractor, "Edit1", QStringLiteral("Please choose the Original ISO File"), {92, 13, 261, 21});
    Button1 = addButton(extractor, "Button1", kBrowse, {360, 16, 49, 17});
    Button2 = addButton(extractor, "Button2", kBrowse, {360, 40, 49, 17});
    Edit2 = addEdit(extractor, "Edit2", QStringLiteral("Please choose the Target Directory"), {96, 37, 257, 21});
    Button5 = addButton(extractor, "Button5", QStringLiteral("Extract ISO to Target Directory"), {8, 64, 401, 25});

    auto* builder = addGroup(this, "XPGroupBox3", QStringLiteral("XBox ISO Builder :"), {8, 176, 417, 97});
    addLabel(builder, "Label3", QStringLiteral("Content Root Directory : "), {8, 16, 122, 13});
    addLabel(builder, "Label4", QStringLiteral("Target ISO File :"), {8, 40, 79, 13});
    Edit3 = addEdit(builder, "Edit3", QStringLiteral("Please choose Content Root Directory"), {128, 13, 225, 21});
    Button3 = addButton(builder, "Button3", kBrowse, {360, 16, 49, 17});
    Button4 = addButton(builder, "Button4", kBrowse, {360, 40, 49, 17});
    Edit4 = addEdit(builder, "Edit4", QStringLiteral("Choose Target ISO File"), {88, 37, 265, 21});
    Button6 = addButton(builder, "Button6", QStringLiteral("Build ISO from Content Root Directory"), {8, 64, 401, 25});

    auto* status = addGroup(this, "XPGroupBox4", QStringLiteral("Status :"), {8, 280, 417, 97});
    Label7 = addLabel(status, "Label7", kWaiting, {8, 16, 401, 17});
    auto* details = addGroup(status, "XPGroupBox5", QStringLiteral("Details :"), {8, 32, 401, 57});
    Label8 = addLabel(details, "Label8", kWaiting, {8, 16, 385, 17});
    ProgressBar2 = new ProgressBar(details);
    ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
    ProgressBar2->setGeometry(8, 32, 385, 17);

    QWidget* const order[] = {Edit1, Button1, Button2, Edit2, Button5, Edit3, Button3, Button4, Edit4, Button6};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
    Edit1->setFocus();

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    connect(&operation_, &OperationThread::ended, this, &TForm1::operationFinished);
}

void TForm1::attach(TForm2& chooser, TForm3& disclaimer, TForm4& console) {
    chooser_ = &chooser;
    disclaimer_ = &disclaimer;
    console_ = &console;
}

// --- Browse handlers ---

void TForm1::Button1Click() {
    // No wildcard in the name box: it would narrow the list to one kind.
    const FileDialogRequest request{QStringLiteral("Select the source ISO file"), QString(), Edit1->text(), imageFilter()};
    if (const auto chosen = dialogs_.getOpenFileName(this, request)) Edit1->setText(*chosen);
}

void TForm1::Button4Click() {
    const FileDialogRequest request{QStringLiteral("Select the target ISO file"), QStringLiteral("*.ISO"), Edit4->text(),
                                    kIsoFilter};
    if (const auto chosen = dialogs_.getSaveFileName(this, request)) Edit4->setText(*chosen);
}

void TForm1::Button2Click() { chooseDirectory(Edit2); }
void TForm1::Button3Click() { chooseDirectory(Edit3); }

void TForm1::chooseDirectory(QLineEdit* edit) {
    // Cancel, or the close box after a Cancel, leaves the box as it was.
    if (const auto chosen = chooser_->chooseDirectory()) edit->setText(*chosen);
}

// --- Operations ---

Operations imageOperations() {
    return {[](const std::string& image, const std::string& targetDir, ReportSink& sink) {
                std::optional<SourceImage> source;
                try {
                    source.emplace(image);
                } catch (const ImageError& e) {
                    if (e.kind() != ErrorKind::NotAnImage) throw;
                    sink.notice(kNotAnImageNotice, kNotAnImageCaption);
                    return false;
                }
                extractISO(*source, targetDir, sink);
                return true;
            },
            [](const std::string& image, const std::string& contentRoot, ReportSink& sink) {
                createISO(image, contentRoot, sink);
            }};
}

void TForm1::Button5Click() {
    const std::string image = Edit1->text().toStdString();
    const std::string target = Edit2->text().toStdString();
    if (!imageFileExists(image) || !fs::directoryExists(target)) {
        refuse(kExtractRun, "Please check Files and Paths.\rSource ISO File and Target Directory must exist");
        return;
    }
    if (directoryHasEntries(target) && !dialogs_.question(replaceFilesQuestion(target), kExtractCaption))
        return declined(kExtractRun);
    startOperation([extract = operations_.extract, image, target](ReportSink& sink) { return extract(image, target, sink); },
                   kExtractRun);
}

void TForm1::Button6Click() {
    const std::string root = Edit3->text().toStdString();
    if (!fs::directoryExists(root)) {
        refuse(kCreateRun, "Please check Files and Paths.\rSource Directory must exist");
        return;
    }
    const std::string image = Edit4->text().toStdString();
    if (fs::entryExists(image) && !dialogs_.question(replaceImageQuestion(image), kCreateCaption))
        return declined(kCreateRun);
    startOperation(
        [create = operations_.create, image, root](ReportSink& sink) {
            create(image, root, sink);
            return true;
        },
        kCreateRun);
}

void TForm1::refuse(const RunTexts& texts, const std::string& why) {
    setStatus(texts.notDone);
    setDetail(oneLine(why));
    notice(why, texts.caption);
}

void TForm1::declined(const RunTexts& texts) {
    // The status area says how this click ended, never what an earlier run left there.
    setStatus(texts.notDone);
    setDetail("Nothing was replaced.");
}

void TForm1::startOperation(OperationThread::Job job, const RunTexts& texts) {
    // Blank until the run reports: a notice it shows before then (an image
    // that is none) must not stand beside an earlier run's success.
    setStatus({});
    setDetail({});
    setControlsEnabled(false);
    running_ = true;
    run_ = &texts;
    lastNotice_.clear();
    // The handler returns to the event loop, so the windows keep painting; the disabled controls take no input.
    operation_.start(std::move(job));
}

void TForm1::operationFinished(OperationThread::Outcome outcome, const QString& failure) {
    // The status area says how the run ended, never what an earlier run left there.
    switch (outcome) {
    case OperationThread::Outcome::Done:
        setStatus(run_->success);
        setDetail(run_->success);
        refresh();
        notice(run_->success, run_->caption);
        break;
    case OperationThread::Outcome::Failed:
        setStatus(run_->notDone);
        setDetail(oneLine(failure.toStdString()));
        dialogs_.message(failure, kApplicationTitle, MessageIcon::Stop);
        break;
    case OperationThread::Outcome::Declined: // the operation has shown its own notice
        setStatus(run_->notDone);
        setDetail(oneLine(lastNotice_));
        break;
    case OperationThread::Outcome::Cancelled: // the user asked for it: no failure to report
        setStatus(run_->stopped);
        break;
    }
    // After a failure too: left disabled, the window could start nothing more until the program was restarted.
    setProgressPosition(0);
    setControlsEnabled(true);
    running_ = false;
    emit operationEnded();
    if (closeWhenEnded_) close();
}

void TForm1::setControlsEnabled(bool enabled) {
    for (QWidget* control : std::initializer_list<QWidget*>{Button1, Button2, Button3, Button4, Button5, Button6, Edit1,
                                                              Edit2, Edit3, Edit4})
        control->setEnabled(enabled);
}

// --- Status area, notices and console ---

void TForm1::setStatus(const std::string& text) { Label7->setText(QString::fromStdString(text)); }
void TForm1::setDetail(const std::string& text) { Label8->setText(QString::fromStdString(text)); }
void TForm1::setProgressMax(int max) { ProgressBar2->setMaximum(max); }

void TForm1::setProgressPosition(int position) {
    ProgressBar2->setValue(position);
    // Drawn before the call returns, so each position the operation sets is shown, not only the latest.
    ProgressBar2->repaint();
}

void TForm1::refresh() {
    // Painting only: no input is handled while an operation runs.
    repaint();
    // The console's new trace lines are drawn with each refresh too, so the trace is live.
    if (console_ && console_->isVisible()) console_->repaint();
}

void TForm1::notice(const std::string& text, const std::string& caption) {
    if (running_) lastNotice_ = text;
    dialogs_.message(QString::fromStdString(text), QString::fromStdString(caption), MessageIcon::None);
}

void TForm1::debugLog(const std::string& text) {
    if (console_ && console_->isVisible()) console_->appendLine(QString::fromStdString(text));
}

// --- Start-up ---

void TForm1::setVisible(bool visible) {
    if (visible && !isVisible()) {
        closedWhileShowing_ = false;
        FormShow();
        if (closedWhileShowing_) return; // the disclaimer was refused: the window never appears
    }
    QWidget::setVisible(visible);
}

void TForm1::FormShow() {
    if (disclaimer_->exec() != QDialog::Accepted) {
        close();
        return;
    }
    if (asciiLowered(arguments_.value(0)) == QLatin1String("--debug")) console_->show();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (operation_.running()) {
        if (closeWhenEnded_ || !dialogs_.question(kStopQuestion, kApplicationTitle)) {
            event->ignore();
            return;
        }
        // The run may have ended while the question was up; otherwise the window closes when it has.
        if (operation_.running()) {
            closeWhenEnded_ = true;
            operation_.requestCancel();
            event->ignore();
            return;
        }
    }
    closeWhenEnded_ = false;
    closedWhileShowing_ = true;
    QWidget::closeEvent(event);
    emit closed();
}

} // namespace diskorra::ui
