// The desktop program's entry: the application, its four windows, the message loop.
#include "ui/command_line.hpp"
#include "ui/dialogs.hpp"
#include "ui/program_windows.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/window_setup.hpp"

#include <QApplication>

int main(int argc, char** argv) {
    using namespace diskorra::ui;
    // Only the first argument as typed counts, so it is taken before Qt removes its own options.
    const QStringList arguments = commandLineArguments(argc, argv);
    // The help and the version need no display: they are answered before Qt starts.
    if (const auto answer = startAnswer(arguments)) {
        printToConsole(*answer);
        return 0;
    }
    chooseTextEngine();
    QApplication app(argc, argv);
    // The title is also the caption of the report of a failed operation.
    QApplication::setApplicationName(kApplicationTitle);
    loadProgramFonts();
    QApplication::setFont(tahoma8());
    // The main window's closing ends the program, even with the console still up.
    QApplication::setQuitOnLastWindowClosed(false);

    QtDialogs dialogs;
    ProgramWindows windows(dialogs, arguments);
    // Queued, so a refused disclaimer, which closes the window before the loop runs, still ends it.
    QObject::connect(&windows.form1, &TForm1::closed, &app, &QApplication::quit, Qt::QueuedConnection);
    windows.form1.show();
    return QApplication::exec();
}
