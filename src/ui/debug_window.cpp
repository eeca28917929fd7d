// TForm4: the console's layout and its memo.
#include "ui/debug_window.hpp"

#include "ui/ui_fonts.hpp"
#include "ui/window_setup.hpp"
#include "ui/xp_group_box.hpp"

#include <QPlainTextEdit>

namespace diskorra::ui {

// Builds a fixed arrangement of one group box around a memo and adds each text it is given at the
// memo's end. The constructor writes a heading first, so lines from appendLine follow it.
TForm4::TForm4() {
    setObjectName(QStringLiteral("Form4"));
    setUpToolWindow(*this, kWindowCaption + QStringLiteral(" - DEBUG"), 601, 289, tahoma8());
    // The main window's closing ends the program; this one only hides.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* group = addGroup(this, "XPGroupBox1", QStringLiteral("Debug Window:"), {8, 8, 585, 273});
    // The group is the memo's parent, so the geometry below counts from the group's corner, not
    // the window's.
    Memo1 = new QPlainTextEdit(group);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 16, 569, 249);
    Memo1->setFont(lucidaConsole8());
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // With no horizontal scroll bar, a long path without spaces must break inside the word to stay
    // readable.
    Memo1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Memo1->setPlainText(QStringLiteral("MIRVALDE - DISKORRA - DEBUG OUTPUT\n"));
    Memo1->setFocus();
}

void TForm4::appendLine(const QString& text) { Memo1->appendPlainText(text); }

} // namespace diskorra::ui
