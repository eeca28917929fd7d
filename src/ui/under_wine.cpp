// Telling Wine from Windows by ntdll.dll's exports.
#include "ui/under_wine.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace diskorra::ui {

bool runningUnderWine() {
#ifdef _WIN32
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

} // namespace diskorra::ui
