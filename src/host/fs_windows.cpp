// Windows implementation of the file-system platform layer: wide API calls
// over the layer's UTF-8 paths.
#include "host/fs.hpp"

#include "host/text_windows.hpp"

#include <algorithm>
#include <cctype>
#include <cwchar>
#include <iterator>

namespace diskorra::fs {
namespace {

// Opens a file or directory for its metadata only; a reparse point is followed to its target.
win::Handle openForQuery(const std::wstring& path) {
    // An access of 0 asks for no read or write right, so files that others hold open can still be
    // queried. Without the backup-semantics flag, CreateFileW would refuse to open directories.
    return win::Handle(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// Attributes of what path names, following links; INVALID_FILE_ATTRIBUTES when it cannot be reached.
DWORD targetAttributes(const std::wstring& path) {
    const DWORD own = ::GetFileAttributesW(path.c_str());
    // Only a reparse point needs the open below; for anything else its own attributes are the
    // answer.
    if (own == INVALID_FILE_ATTRIBUTES || !(own & FILE_ATTRIBUTE_REPARSE_POINT)) return own;
    win::Handle h = openForQuery(path);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!h.valid() || !::GetFileInformationByHandle(h.get(), &info)) return INVALID_FILE_ATTRIBUTES;
    return info.dwFileAttributes;
}

// Pairs the volume's serial number with the 64-bit file index, put together from two halves: high
// 1 and low 2 give 0x100000002. The index is unique only within its volume, so both parts are
// needed.
std::optional<FileId> idOf(const std::wstring& path) {
    win::Handle h = openForQuery(path);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!h.valid() || !::GetFileInformationByHandle(h.get(), &info)) return std::nullopt;
    return FileId{info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

} // namespace

char separator() { return '\\'; }

bool fileExists(const std::string& path) {
    const DWORD a = targetAttributes(win::apiPath(path));
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool directoryExists(const std::string& path) {
    const DWORD a = targetAttributes(win::apiPath(path));
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool createDirectory(const std::string& path) { return ::CreateDirectoryW(win::apiPath(path).c_str(), nullptr) != 0; }

std::optional<std::uint8_t> getAttributes(const std::string& path) {
    const DWORD a = ::GetFileAttributesW(win::apiPath(path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    // A link is not followed here, so it reports its own attributes. The low byte drops the newer
    // flags: 0x2020 becomes 0x20.
    return std::uint8_t(a & 0xFF);
}

std::optional<std::vector<DirEntry>> listDirectory(const std::string& path, std::string* why) {
    const std::wstring dir = win::apiPath(path);
    std::wstring pattern = dir;
    // Leaves one separator before the star, whether or not the directory came with one; the loop
    // relies on that when it builds full paths.
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                       FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // The root of an empty drive has no "." or ".." to match the star, so the search fails
        // although the directory is there: that is an empty list, not an error. The error code was
        // saved first because directoryExists makes system calls that may replace it.
        if (error == ERROR_FILE_NOT_FOUND && directoryExists(path)) return std::vector<DirEntry>{};
        if (why) *why = win::errorText(error);
        return std::nullopt;
    }
    std::vector<DirEntry> entries;
    do {
        const std::wstring name = found.cFileName;
        // In a do-while loop, continue goes to the condition, so FindNextFileW still moves on.
        if (name == L"." || name == L"..") continue;
        // Cutting the star off the pattern leaves the directory with its separator.
        const std::wstring full = pattern.substr(0, pattern.size() - 1) + name;
        DirEntry e{win::utf8FromWide(name), EntryKind::File, 0, {}};
        DWORD a = found.dwFileAttributes;
        // The search reports the link itself, so the kind has to come from its target; a dangling
        // link yields INVALID_FILE_ATTRIBUTES and becomes Other.
        if (a & FILE_ATTRIBUTE_REPARSE_POINT) a = targetAttributes(full);
        if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DEVICE)) e.kind = EntryKind::Other;
        else if (a & FILE_ATTRIBUTE_DIRECTORY) e.kind = EntryKind::Directory;
        if (e.kind == EntryKind::File) {
            e.size = (std::uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
            // The size found belongs to the link, not to its target, so it is asked for again
            // through a handle; if that fails, the link's own size stays.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                win::Handle h = openForQuery(full);
                LARGE_INTEGER size{};
                if (h.valid() && ::GetFileSizeEx(h.get(), &size)) e.size = std::uint64_t(size.QuadPart);
            }
        }
        // The search data carries no file index, so each file or directory is opened once for it.
        // One that cannot be opened stays in the list with a zero id.
        if (e.kind != EntryKind::Other) e.id = idOf(full).value_or(FileId{});
        entries.push_back(std::move(e));
    } while (::FindNextFileW(search, &found));
    // Must be read before FindClose, which may replace the last error.
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    // Running out of entries is the normal end; any other error discards the partial list, so
    // callers never take it for a complete one.
    if (error != ERROR_NO_MORE_FILES) {
        if (why) *why = win::errorText(error);
        return std::nullopt;
    }
    return entries;
}

std::optional<FileId> fileId(const std::string& path) { return idOf(win::apiPath(path)); }

bool hostReservesName(const std::string& name) {
    if (name.empty()) return false;
    if (name.back() == '.' || name.back() == ' ') return true;
    // The device name counts up to the first dot, in any case, trailing spaces ignored.
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    // By now "nul .tar.gz" has been cut to "nul " and trimmed to "nul", and here it becomes "NUL".
    // The cast matters because toupper is undefined for negative values, which UTF-8 bytes can be
    // as plain char.
    for (char& c : stem) c = char(std::toupper(static_cast<unsigned char>(c)));
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices)
        if (stem == device) return true;
    // COM1..COM9, LPT1..LPT9, and the superscript digits Windows also takes for them.
    if (stem.size() >= 4 && (stem.starts_with("COM") || stem.starts_with("LPT"))) {
        // "COM1" leaves "1" and is reserved; "COM0" and "COM10" leave "0" and "10" and are not.
        const std::string digit = stem.substr(3);
        if (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') return true;
        // The superscripts one, two and three take two bytes each in UTF-8, so the one-byte test
        // above cannot match them.
        if (digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3") return true;
    }
    return false;
}

std::optional<std::int64_t> freeSpace(const std::string& path) {
    ULARGE_INTEGER available{};
    // The first figure is what the calling user may still use, quotas included, rather than all
    // that is free on the volume.
    if (!::GetDiskFreeSpaceExW(win::apiPath(path).c_str(), &available, nullptr, nullptr)) return std::nullopt;
    return std::int64_t(available.QuadPart);
}

bool onReadOnlyFileSystem(const std::string& path) {
    const std::wstring api = win::apiPath(path);
    // Room for the whole path, an added backslash and the terminator, and at least 261 characters:
    // a path of 400 gets 402, one of 100 gets 261.
    std::wstring volume(std::max<std::size_t>(api.size() + 2, MAX_PATH + 1), L'\0');
    if (!::GetVolumePathNameW(api.c_str(), volume.data(), DWORD(volume.size()))) return false;
    DWORD flags = 0;
    if (!::GetVolumeInformationW(volume.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) return false;
    return (flags & FILE_READ_ONLY_VOLUME) != 0;
}

std::string currentDirectory() {
    // With no buffer the call returns the size including the terminator, and with one the length
    // without it: "C:\data" gives 8, then 7. A second result not below the first means the
    // directory changed to a longer one in between, and "." is returned.
    const DWORD need = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring buffer(need, L'\0');
    const DWORD got = need ? ::GetCurrentDirectoryW(need, buffer.data()) : 0;
    if (got == 0 || got >= need) return ".";
    buffer.resize(got);
    return win::utf8FromWide(buffer);
}

bool setCurrentDirectory(const std::string& path) {
    const auto wide = win::wideFromUtf8(path);
    return wide && ::SetCurrentDirectoryW(wide->c_str()) != 0;
}

std::string absolutePath(const std::string& path) {
    // GetFullPathNameW takes no empty path, so "." stands for the current directory. The call
    // works on the name alone, so the path need not exist.
    const auto wide = win::wideFromUtf8(path.empty() ? "." : path);
    if (!wide) return path;
    const DWORD need = ::GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
    std::wstring full(need, L'\0');
    const DWORD got = need ? ::GetFullPathNameW(wide->c_str(), need, full.data(), nullptr) : 0;
    if (got == 0 || got >= need) return path;
    full.resize(got);
    return win::utf8FromWide(full);
}

std::vector<std::string> mountPoints() {
    std::vector<std::string> drives;
    wchar_t buffer[512] = {};
    const DWORD n = ::GetLogicalDriveStringsW(DWORD(std::size(buffer) - 1), buffer);
    // A result beyond the buffer is the size needed, not a length written, so the buffer is not
    // read then. Even 26 drives take only 26 * 4 + 1 = 105 characters.
    if (n == 0 || n >= std::size(buffer)) return drives;
    // "C:\<NUL>D:\<NUL><NUL>"
    for (const wchar_t* p = buffer; *p; p += std::wcslen(p) + 1) drives.push_back(win::utf8FromWide(p));
    return drives;
}

} // namespace diskorra::fs
