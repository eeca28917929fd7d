// Loading and choosing the windows' fonts, with same-size fallbacks.
#include "ui/ui_fonts.hpp"

#include "ui/under_wine.hpp"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QRawFont>
#include <QtGlobal>

#include <initializer_list>
#include <utility>

namespace diskorra::ui {

namespace {

// 8 points at 96 dpi; pixels keep the laid-out sizes whatever the screen reports.
constexpr int kEightPointPixels = 11;
// MS Sans Serif is a face of bitmap strikes, asked for by strike height: its
// 8-point strike is the one 13 pixels high.
constexpr int kSansSerifEightPointStrike = 13;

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
    // Glyphs at the face's own widths, as the windows were laid out and as on
    // Linux: Qt draws unhinted text on Windows with DirectWrite (GDI's hinted
    // widths are wider), and under Wine with FreeType.
    font.setHintingPreference(QFont::PreferNoHinting);
#endif
    return font;
}

// A face the system lists may still not draw at the size asked for (a bitmap
// face without that strike): its text would then come from some fallback face.
bool drawsLatinItself(const QFont& font) {
    const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Latin);
    return raw.isValid() && raw.familyName() == font.family() && raw.supportsCharacter(QLatin1Char('A'));
}

// The folder of the faces Wine ships (its Tahoma and MS Sans Serif stand-ins):
// Debian's on Linux; under Wine the one below the data folder Wine names in
// each process's WINEDATADIR ("\\??\\Z:\\usr\\share\\wine"), reached through drive Z:.
QString wineFontFolder() {
    if (!runningUnderWine()) return QStringLiteral("/usr/share/wine/fonts");
    QString data = qEnvironmentVariable("WINEDATADIR", QStringLiteral("Z:\\usr\\share\\wine"));
    if (data.startsWith(QLatin1String("\\??\\"))) data.remove(0, 4);
    return QDir::fromNativeSeparators(data) + QStringLiteral("/fonts");
}

} // namespace

void chooseTextEngine() {
#ifdef _WIN32
    if (runningUnderWine() && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "windows:fontengine=freetype");
#endif
}

void loadProgramFonts() {
    // A Windows of Microsoft's has Tahoma and MS Sans Serif; elsewhere, and under
    // a Wine prefix that has none in its Fonts folder, Wine's faces stand in.
#ifdef _WIN32
    if (!runningUnderWine()) return;
#endif
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    const QString folder = wineFontFolder();
    for (const char* file : {"tahoma.ttf", "tahomabd.ttf", "ms_sans_serif.ttf"}) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(file);
        if (QFile::exists(path)) QFontDatabase::addApplicationFont(path);
    }
}

QFont tahoma8() { return face({"Tahoma"}, QFontDatabase::GeneralFont); }
QFont msSansSerif8() {
    // Windows' own MS Sans Serif is a .fon file of strikes for one screen
    // resolution (none 13 pixels high at 120 dpi); Microsoft Sans Serif is its
    // outline twin, with the same widths at 8 points.
    for (const auto& [family, pixels] :
         {std::pair{"MS Sans Serif", kSansSerifEightPointStrike}, std::pair{"Microsoft Sans Serif", kEightPointPixels}}) {
        if (!QFontDatabase::hasFamily(QLatin1String(family))) continue;
        const QFont font = face({family}, QFontDatabase::GeneralFont, pixels);
        if (drawsLatinItself(font)) return font;
    }
    return tahoma8();
}
// DejaVu Sans Mono comes with the Linux set-up; the system's fixed face may not report a fixed pitch.
QFont lucidaConsole8() { return face({"Lucida Console", "DejaVu Sans Mono"}, QFontDatabase::FixedFont); }

} // namespace diskorra::ui
