// TForm3: the disclaimer's layout, text and answers.
#include "ui/disclaimer_window.hpp"

#include "ui/dialogs.hpp"
#include "ui/push_button.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/window_setup.hpp"
#include "ui/xp_group_box.hpp"

#include <QLabel>

namespace diskorra::ui {

// Shows the disclaimer text with two buttons and turns the click into the dialog's result: Accept
// accepts, Cancel rejects. The constructor lays out the window, connects the buttons and calls
// FormCreate last to fill the label.
const QString TForm3::kDisclaimerText = QStringLiteral(
    "This tool is for backup-uses in private environments only. Any usage in third-party Rip-Patches is "
    "prohibited. Prerequisite is the ownership of the original game. We distance ourselves from any usage of "
    "individuals for other purposes !\r\rDo you accept this disclaimer ?");

TForm3::TForm3() {
    setObjectName(QStringLiteral("Form3"));
    setUpToolWindow(*this, kWindowCaption, 356, 153, tahoma8());

    Button1 = addButton(this, "Button1", QStringLiteral("Cancel"), {16, 120, 89, 25});
    Button2 = addButton(this, "Button2", QStringLiteral("Accept"), {248, 120, 89, 25});
    auto* group = addGroup(this, "XPGroupBox1", QStringLiteral("Legal Disclaimer :"), {8, 8, 337, 105});
    Label1 = addLabel(group, "Label1", {}, {8, 16, 321, 81});
    Label1->setWordWrap(true);

    setTabOrder(Button1, Button2);
    // Focus starts on Cancel, so pressing Space straight away declines rather than accepts.
    Button1->setFocus();

    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
    // This must come after Label1 is made, because FormCreate writes through that pointer.
    FormCreate();
}

// displayText turns each "\r" into "\n", so the "\r\r" before the question shows as an empty line.
void TForm3::FormCreate() { Label1->setText(displayText(kDisclaimerText)); }

void TForm3::Button1Click() { reject(); }
void TForm3::Button2Click() { accept(); }

} // namespace diskorra::ui
