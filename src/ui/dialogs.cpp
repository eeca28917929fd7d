// The real message boxes, file dialogs and input box behind the Dialogs seam.
#include "ui/dialogs.hpp"

#include "ui/input_box.hpp"
#include "ui/under_wine.hpp"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace diskorra::ui {

QString displayText(const QString& text) {
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QString qtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << (description.contains(QLatin1Char('(' ) + patterns + QLatin1Char(')'))
                        ? description
                        : description + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

QString keepTypedExtension(const QString& chosen, const QString& filter) {
    // The first pattern of the first filter, as Wine takes it (dlls/comdlg32/itemdlg.c, on_default_action).
    const QString patterns = filter.section(QLatin1Char('|'), 1, 1);
    const QString first = patterns.section(QLatin1Char(';'), 0, 0).trimmed();
    if (!first.startsWith(QLatin1String("*.")) || first.size() < 3) return chosen;
    const QString appended = first.mid(1); // ".ISO"
    if (!chosen.endsWith(appended, Qt::CaseSensitive)) return chosen;
    const QString typed = chosen.chopped(appended.size());
    const bool sameButCase = typed.endsWith(appended, Qt::CaseInsensitive) && !typed.endsWith(appended, Qt::CaseSensitive);
    return sameButCase ? typed : chosen;
}

void QtDialogs::message(const QString& text, const QString& caption, MessageIcon icon) {
    QMessageBox box(icon == MessageIcon::Stop ? QMessageBox::Critical : QMessageBox::NoIcon, caption,
                    displayText(text), QMessageBox::Ok);
    // No window of the program takes input while a box is up.
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

bool QtDialogs::question(const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Question, caption, displayText(text), QMessageBox::Yes | QMessageBox::No);
    // No is the answer that loses nothing, so it is the one Enter and Esc give.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec() == QMessageBox::Yes;
}

namespace {

std::optional<QString> runFileDialog(QWidget* parent, const FileDialogRequest& request, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, request.title, request.initialDir, qtNameFilters(request.filter));
    dialog.setAcceptMode(mode);
    // The open dialog accepts a name that does not exist; the save dialog asks nothing before replacing.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(dialog.selectedFiles().first());
}

} // namespace

std::optional<QString> QtDialogs::getOpenFileName(QWidget* parent, const FileDialogRequest& request) {
    return runFileDialog(parent, request, QFileDialog::AcceptOpen);
}

std::optional<QString> QtDialogs::getSaveFileName(QWidget* parent, const FileDialogRequest& request) {
    auto chosen = runFileDialog(parent, request, QFileDialog::AcceptSave);
    if (chosen && runningUnderWine()) chosen = keepTypedExtension(*chosen, request.filter);
    return chosen;
}

QString QtDialogs::inputBox(QWidget* parent, const QString& caption, const QString& prompt, const QString& defaultText) {
    InputBox box(parent, caption, prompt, defaultText);
    return box.exec() == QDialog::Accepted ? box.text() : defaultText;
}

} // namespace diskorra::ui
