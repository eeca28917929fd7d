// The one-line text input box used for new directory names.
#include "ui/input_box.hpp"

#include "ui/dialogs.hpp"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace diskorra::ui {

// Builds a modal prompt with one edit line, and hands back what the edit holds. OK and Cancel only
// set the dialog's result, and text() reads the same either way, so the caller must check the
// result first, as QtDialogs::inputBox does.
InputBox::InputBox(QWidget* parent, const QString& caption, const QString& prompt, const QString& defaultText)
    : QDialog(parent), edit_(new QLineEdit(defaultText, this)) {
    setWindowTitle(caption);
    setWindowModality(Qt::ApplicationModal);
    edit_->setObjectName(QStringLiteral("InputEdit"));
    edit_->setMaxLength(kInputBoxMaxLength);
    edit_->setMinimumWidth(250);
    // The default text starts selected, so the first typed character replaces it.
    edit_->selectAll();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(prompt, this));
    layout->addWidget(edit_);
    layout->addWidget(buttons);
    // The window keeps the layout's preferred size and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString InputBox::text() const { return edit_->text(); }

} // namespace diskorra::ui
