// UTF-8 and UTF-16 at the Windows API boundary, long paths and error texts.
#include "host/text_windows.hpp"


namespace diskorra::win {
namespace {

constexpr std::size_t kPlainPathLimit = 240; // below MAX_PATH, leaving room for a name joined on later

bool isSlash(wchar_t c) { return c == L'\\' || c == L'/'; }

} // namespace

std::optional<std::wstring> wideFromUtf8(std::string_view text) {
    // MultiByteToWideChar fails on a length of 0, so without this an empty text would be reported
    // as invalid UTF-8.
    if (text.empty()) return std::wstring();
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
    if (n <= 0) return std::nullopt;
    // The length was passed explicitly, so n counts no terminating null and the string has exactly
    // the converted size.
    std::wstring wide(std::size_t(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), wide.data(), n);
    return wide;
}

std::string utf8FromWide(std::wstring_view text) {
    if (text.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string utf8(std::size_t(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

std::wstring apiPath(const std::string& utf8Path) {
    // '?' cannot appear in a Windows file name, so no file matches a path that had bad UTF-8.
    std::wstring path = wideFromUtf8(utf8Path).value_or(L"?");
    // Short paths go back untouched, so a relative one stays relative; a path that already has the
    // prefix must not get a second one.
    if (path.size() < kPlainPathLimit || path.starts_with(L"\\\\?\\")) return path;
    const DWORD need = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (need == 0) return path;
    std::wstring full(need, L'\0');
    const DWORD got = ::GetFullPathNameW(path.c_str(), need, full.data(), nullptr);
    // The sizing call counts the terminating null and the filling call does not, so success gives
    // got < need. Anything else means failure or a result that outgrew the buffer, for instance
    // after a change of current directory.
    if (got == 0 || got >= need) return path;
    full.resize(got);
    // The two leading slashes give way to the UNC prefix: \\server\share\a becomes
    // \\?\UNC\server\share\a.
    if (full.size() > 2 && isSlash(full[0]) && isSlash(full[1])) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::string errorText(DWORD code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system expects the address of the pointer, hence the cast.
    // IGNORE_INSERTS leaves marks such as %1 in place, since no arguments are passed for them.
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n > 0 && buffer ? std::wstring(buffer, n) : std::wstring();
    if (buffer) ::LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
    return text.empty() ? "Windows error " + std::to_string(code) : utf8FromWide(text);
}

} // namespace diskorra::win
