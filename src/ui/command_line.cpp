// Copying the command line; the help and the version, printed without a window.
#include "ui/command_line.hpp"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

namespace diskorra::ui {

// Takes the user's arguments from argv, checks whether the first one asks for the help or the
// version, and writes text to standard output or the console. The list from commandLineArguments,
// which leaves out argv[0], is what startAnswer reads, and printToConsole can print the text it
// returns. The three share no state.
QStringList commandLineArguments(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// An empty list makes value(0) an empty string, so a start without arguments gives nothing. The
// match is exact: "--HELP" gives nothing too.
std::optional<QString> startAnswer(const QStringList& arguments) {
    const QString first = arguments.value(0);
    if (first == QLatin1String("--version")) return QStringLiteral("diskorra " DISKORRA_VERSION "\n");
    if (first != QLatin1String("--help") && first != QLatin1String("-h")) return std::nullopt;
    return QStringLiteral(
        "Usage: diskorra [--debug]\n"
        "The desktop program of DISKORRA: extracts Xbox game-disc images (XDVDFS) into\n"
        "directory trees and builds images from trees. A legal disclaimer comes first;\n"
        "the main window follows once it is accepted.\n"
        "\n"
        "Options (only the first argument counts):\n"
        "  --debug      also open the debug console, which shows the trace lines of each\n"
        "               operation (any letter case)\n"
        "  -h, --help   print this help and exit\n"
        "  --version    print the version and exit\n"
        "\n"
        "The command-line tool, diskorra-cli, does the same and more (convert, verify,\n"
        "hash, list, info): see diskorra-cli --help.\n");
}

void printToConsole(const QString& text) {
#ifdef _WIN32
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    // A usable handle, such as one redirected to a file, is kept and no console is attached. If
    // the parent has no console either, out stays unusable and the text is dropped silently.
    if ((out == nullptr || out == INVALID_HANDLE_VALUE) && ::AttachConsole(ATTACH_PARENT_PROCESS))
        out = ::CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    DWORD mode = 0;
    // This fails for a file or a pipe, so redirected output takes the other branch and receives
    // UTF-8 bytes.
    if (::GetConsoleMode(out, &mode)) {
        const std::wstring wide = text.toStdWString();
        ::WriteConsoleW(out, wide.data(), DWORD(wide.size()), &written, nullptr);
    } else {
        const QByteArray bytes = text.toUtf8();
        ::WriteFile(out, bytes.constData(), DWORD(bytes.size()), &written, nullptr);
    }
#else
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
#endif
}

} // namespace diskorra::ui
