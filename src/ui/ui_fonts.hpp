// The three faces the windows are laid out for, at 8 points (11 pixels at 96 dpi).
#pragma once

#include <QFont>

namespace diskorra::ui {

// Called before the application is made. On Windows the windows platform then
// draws text with FreeType at the faces' own widths, as on Linux, instead of
// GDI's whole-pixel widths, which are wider than the labels laid out for the
// text; a platform named in QT_QPA_PLATFORM or by -platform still wins.
void chooseTextEngine();

// Registers the metric-compatible Tahoma and MS Sans Serif faces when they are
// installed (not on Windows, which has the faces themselves).
void loadProgramFonts();

QFont tahoma8();
QFont msSansSerif8();
QFont lucidaConsole8(); // a monospace face of the same size where Lucida Console is absent

} // namespace diskorra::ui
