// Ctrl-C and termination requests, turned into a flag the running operation
// polls between its blocks of work.
#pragma once

namespace diskorra::host {

// Signals it takes before the next one ends the program at once.
inline constexpr int kSignalsToEndAtOnce = 3;

// SIGINT and SIGTERM (on Windows Ctrl-C, Ctrl-Break and closing the console)
// set the flag instead of ending the program, so the operation can stop at its
// next block and remove its temporary files. A second signal waits for that
// cleanup too (timeout and shells send one to the program and one to its
// process group); a third ends the program at once, as without the handlers.
// Also lets through those signals when the parent left them blocked (or, on
// Windows, Ctrl-C ignored).
void installInterruptHandlers();

// Whether a signal asked the running operation to stop.
bool interruptRequested();

} // namespace diskorra::host
