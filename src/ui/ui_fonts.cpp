// Loading and choosing the windows' fonts, with same-size fallbacks.
#include "ui/ui_fonts.hpp"

#include <QFile>
#include <QFontDatabase>

namespace diskorra::ui {

namespace {

// 8 points at 96 dpi; pixels keep the laid-out sizes whatever the screen reports.
constexpr int kEightPointPixels = 11;

QFont face(const QString& family, QFontDatabase::SystemFont fallback) {
    QFont font = QFontDatabase::hasFamily(family) ? QFont(family) : QFontDatabase::systemFont(fallback);
    font.setPixelSize(kEightPointPixels);
    if (fallback == QFontDatabase::FixedFont) font.setStyleHint(QFont::TypeWriter);
    return font;
}

} // namespace

void loadProgramFonts() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    for (const char* file : {"tahoma.ttf", "tahomabd.ttf", "ms_sans_serif.ttf"}) {
        const QString path = QStringLiteral("/usr/share/wine/fonts/") + QLatin1String(file);
        if (QFile::exists(path)) QFontDatabase::addApplicationFont(path);
    }
}

QFont tahoma8() { return face(QStringLiteral("Tahoma"), QFontDatabase::GeneralFont); }
QFont msSansSerif8() { return face(QStringLiteral("MS Sans Serif"), QFontDatabase::GeneralFont); }
QFont lucidaConsole8() { return face(QStringLiteral("Lucida Console"), QFontDatabase::FixedFont); }

} // namespace diskorra::ui
