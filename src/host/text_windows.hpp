// Text at the Windows API boundary: the layer's UTF-8 paths become UTF-16 for
// the wide calls (with the \\?\ prefix once a path outgrows MAX_PATH), and
// Windows messages come back as UTF-8. Used by the _windows.cpp files only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <windows.h>

namespace diskorra::win {

// nullopt when the text is not valid UTF-8.
std::optional<std::wstring> wideFromUtf8(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string utf8FromWide(std::wstring_view text);

// A path for the wide file APIs. Long ones are made absolute (both separators,
// "." and ".." resolved) and prefixed with \\?\ or \\?\UNC\, which lifts the
// MAX_PATH limit. Invalid UTF-8 gives a path no file can have.
std::wstring apiPath(const std::string& utf8Path);

// The system's text for an error code, e.g. "There is not enough space on the disk."
std::string errorText(DWORD code);

// Owns a HANDLE from CreateFileW; closed on every path.
class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() {
        if (valid()) ::CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle(Handle&& other) noexcept : h_(other.release()) {}
    Handle& operator=(const Handle&) = delete;
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            h_ = other.release();
        }
        return *this;
    }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }
    HANDLE release() { return std::exchange(h_, INVALID_HANDLE_VALUE); }
    void reset() {
        if (valid()) ::CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE h_;
};

} // namespace diskorra::win
