// The three faces the windows are laid out for, at 8 points (11 pixels at 96 dpi).
#pragma once

#include <QFont>

namespace diskorra::ui {

// Registers the metric-compatible Tahoma and MS Sans Serif faces when they are
// installed (not on Windows, which has the faces themselves).
void loadProgramFonts();

QFont tahoma8();
QFont msSansSerif8();
QFont lucidaConsole8(); // a monospace face of the same size where Lucida Console is absent

} // namespace diskorra::ui
