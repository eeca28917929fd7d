// Whether the program runs under Wine rather than on a Windows of Microsoft's.
#pragma once

namespace diskorra::ui {

// True only in a Windows build run by Wine: Wine's ntdll.dll exports
// wine_get_version, which Windows' own does not (the check Wine's developers
// name for programs that must tell them apart). False on every other host.
bool runningUnderWine();

} // namespace diskorra::ui
