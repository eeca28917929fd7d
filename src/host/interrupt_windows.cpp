// The interrupt flag on Windows: set from the console's control handler, which
// the system calls on a thread of its own.
#include "host/interrupt.hpp"

#include <windows.h>

#include <atomic>

namespace diskorra::host {
namespace {

std::atomic<bool> requested{false};
std::atomic<int> seen{0};

BOOL WINAPI onControl(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        // The second waits for the cleanup; the third meets the default handler, which ends the program at once.
        requested.store(true);
        return seen.fetch_add(1) + 1 < kSignalsToEndAtOnce ? TRUE : FALSE;
    case CTRL_CLOSE_EVENT:
        // The system ends the program as soon as this returns, so it waits here
        // while the operation stops and cleans up; the program ends on its own
        // then, or the system ends it when its grace period is over.
        requested.store(true);
        ::Sleep(INFINITE);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void installInterruptHandlers() {
    // A parent that started the program in a new process group leaves Ctrl-C
    // ignored; it is let through again, as on POSIX.
    ::SetConsoleCtrlHandler(nullptr, FALSE);
    ::SetConsoleCtrlHandler(onControl, TRUE);
}

bool interruptRequested() { return requested.load(); }

} // namespace diskorra::host
