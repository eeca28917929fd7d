// The four windows' client sizes as laid out, which every platform's windows
// must have, and the file each one's screenshot is written to.
#pragma once

#include <QSize>

namespace diskorra::ui::test {

struct WindowSize {
    const char* row;        // the test row's name
    const char* window;     // the window's object name
    QSize clientSize;
    const char* screenshot; // file name under the screenshots folder
};

inline const WindowSize kWindowSizes[] = {
    {"main", "Form1", {433, 383}, "form1_main.png"},
    {"chooser", "Form2", {362, 232}, "form2_dir_select.png"},
    {"disclaimer", "Form3", {356, 153}, "form3_disclaimer.png"},
    {"console", "Form4", {601, 289}, "form4_debug.png"},
};

} // namespace diskorra::ui::test
