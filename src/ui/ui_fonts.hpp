// The three faces the windows are laid out for, at 8 points (11 pixels at 96 dpi).
#pragma once

#include <QFont>

namespace diskorra::ui {

// Called before the application is made. Under Wine the windows platform then
// draws text with FreeType at the faces' own widths, as on Linux: Wine's
// Tahoma stand-in has other hinted widths than Windows' Tahoma, for which the
// windows were laid out, and cut their labels with Wine's own engine. A
// Windows of Microsoft's keeps its own text engine (ClearType). A platform
// named in QT_QPA_PLATFORM or by -platform still wins.
void chooseTextEngine();

// Registers Wine's metric-compatible Tahoma and MS Sans Serif faces where they
// are installed: on Linux, and under Wine (whose fresh prefix lists none of
// them), not on a Windows of Microsoft's, which has the faces themselves.
void loadProgramFonts();

QFont tahoma8();
QFont msSansSerif8();
QFont lucidaConsole8(); // a monospace face of the same size where Lucida Console is absent

} // namespace diskorra::ui
