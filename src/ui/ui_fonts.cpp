// Loading and choosing the windows' fonts, with same-size fallbacks.
#include "ui/ui_fonts.hpp"

#include <QFile>
#include <QFontDatabase>

#include <initializer_list>

namespace diskorra::ui {

namespace {

// 8 points at 96 dpi; pixels keep the laid-out sizes whatever the screen reports.
constexpr int kEightPointPixels = 11;
#ifdef _WIN32
// The system's MS Sans Serif is asked for by character height, as for every face: 8 points is 11 pixels.
constexpr int kSansSerifEightPointStrike = kEightPointPixels;
#else
// The MS Sans Serif loaded below is a face of bitmap strikes, asked for by
// strike height: its 8-point strike is the one 13 pixels high.
constexpr int kSansSerifEightPointStrike = 13;
#endif

// The first of families that is installed, at the given pixel size; else the system's face of that kind.
QFont face(std::initializer_list<const char*> families, QFontDatabase::SystemFont fallback, int pixels = kEightPointPixels) {
    QFont font = QFontDatabase::systemFont(fallback);
    font.setPixelSize(kEightPointPixels);
    for (const char* family : families) {
        if (QFontDatabase::hasFamily(QLatin1String(family))) {
            font = QFont{QLatin1String(family)};
            font.setPixelSize(pixels);
            break;
        }
    }
#ifdef _WIN32
    // Glyphs at the face's own widths, as the windows were laid out, wherever
    // FreeType draws them (as on Linux); GDI's engine keeps its whole-pixel widths.
    font.setHintingPreference(QFont::PreferNoHinting);
#endif
    return font;
}

} // namespace

void loadProgramFonts() {
#ifndef _WIN32
    // Windows has Tahoma and MS Sans Serif; elsewhere Wine's metric-compatible faces stand in.
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    for (const char* file : {"tahoma.ttf", "tahomabd.ttf", "ms_sans_serif.ttf"}) {
        const QString path = QStringLiteral("/usr/share/wine/fonts/") + QLatin1String(file);
        if (QFile::exists(path)) QFontDatabase::addApplicationFont(path);
    }
#endif
}

QFont tahoma8() { return face({"Tahoma"}, QFontDatabase::GeneralFont); }
QFont msSansSerif8() {
    return QFontDatabase::hasFamily(QStringLiteral("MS Sans Serif"))
               ? face({"MS Sans Serif"}, QFontDatabase::GeneralFont, kSansSerifEightPointStrike)
               : tahoma8();
}
// DejaVu Sans Mono comes with the Linux set-up; the system's fixed face may not report a fixed pitch.
QFont lucidaConsole8() { return face({"Lucida Console", "DejaVu Sans Mono"}, QFontDatabase::FixedFont); }

} // namespace diskorra::ui
