// Windows file streams: CreateFileW with share mode 0 gives the exclusive open.
// A read-ahead buffer absorbs the codec's tiny reads; writes go straight to
// the file so a failure is seen by the write that caused it.
// A replacing stream writes a temporary file beside its target and moves it
// over the target on commit, so the old file stays whole until the new one is.
#include "host/file_stream.hpp"

#include "host/fs.hpp"
#include "host/files_windows.hpp"
#include "host/read_ahead.hpp"
#include "image/image_error.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <vector>

namespace diskorra {
namespace {

constexpr std::size_t kLargestCall = 1u << 30; // one ReadFile/WriteFile moves at most a DWORD's worth
constexpr std::size_t kMaxNameLength = 255; // UTF-16 units in one name on NTFS and FAT

OVERLAPPED at(std::int64_t position) {
    OVERLAPPED o{};
    o.Offset = DWORD(std::uint64_t(position) & 0xFFFFFFFFu);
    o.OffsetHigh = DWORD(std::uint64_t(position) >> 32);
    return o;
}

class WindowsFileStream : public win::HandleStream {
public:
    WindowsFileStream(std::string path, HANDLE h) : path_(std::move(path)), file_(h) {}

    std::size_t read(void* buffer, std::size_t count) override {
        return readAhead_.read(static_cast<unsigned char*>(buffer), count, pos_,
                               [this](unsigned char* out, std::size_t n, std::int64_t position) {
                                   return readAt(out, n, position);
                               });
    }

    std::size_t write(const void* buffer, std::size_t count) override {
        readAhead_.drop();
        const auto* data = static_cast<const unsigned char*>(buffer);
        std::size_t done = 0;
        while (done < count) {
            DWORD put = 0;
            OVERLAPPED o = at(pos_);
            if (!::WriteFile(file_.get(), data + done, DWORD(std::min(count - done, kLargestCall)), &put, &o)) {
                lastError_ = win::errorText(::GetLastError());
                break;
            }
            if (put == 0) {
                lastError_ = "no bytes written";
                break;
            }
            done += put;
            pos_ += put;
        }
        return done;
    }

    bool seek(std::int64_t position) override {
        if (position < 0) return false;
        readAhead_.seek(position, pos_);
        return true;
    }

    std::int64_t position() const override { return pos_; }

    std::int64_t size() const override {
        LARGE_INTEGER size{};
        return ::GetFileSizeEx(file_.get(), &size) ? std::int64_t(size.QuadPart) : 0;
    }

    std::uint8_t attributes() const override {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!::GetFileInformationByHandle(file_.get(), &info)) return FILE_ATTRIBUTE_ARCHIVE;
        return std::uint8_t(info.dwFileAttributes & 0xFF);
    }

    const std::string& path() const override { return path_; }
    std::string lastError() const override { return lastError_; }
    HANDLE handle() const override { return file_.get(); }

protected:
    HANDLE file() const { return file_.get(); }
    void closeFile() { file_.reset(); }

private:
    // One positioned read; 0 at the end of the file or on failure (noted in lastError_).
    std::size_t readAt(unsigned char* out, std::size_t count, std::int64_t position) {
        DWORD got = 0;
        OVERLAPPED o = at(position);
        if (!::ReadFile(file_.get(), out, DWORD(std::min(count, kLargestCall)), &got, &o)) {
            const DWORD why = ::GetLastError();
            if (why != ERROR_HANDLE_EOF) lastError_ = win::errorText(why);
            return 0;
        }
        return got;
    }

    std::string path_;
    win::Handle file_;
    std::int64_t pos_ = 0;
    ReadAhead readAhead_;
    std::string lastError_;
};

// Writes a temporary file in the target's directory; commit moves it over the
// target, destruction without commit removes it.
class ReplacingStream final : public WindowsFileStream {
public:
    ReplacingStream(std::string path, HANDLE file, std::wstring temp, std::wstring target, win::ReplaceOptions options)
        : WindowsFileStream(std::move(path), file), temp_(std::move(temp)), target_(std::move(target)),
          options_(std::move(options)) {}
    ~ReplacingStream() override {
        if (committed_) return;
        closeFile();
        ::DeleteFileW(temp_.c_str());
    }

    void commit() override {
        if (committed_) return;
        if (options_.flushToDisk && !::FlushFileBuffers(file()))
            throw ImageError("Cannot write to file " + path() + ": " + win::errorText(::GetLastError()));
        if (options_.attributes) applyAttributes(*options_.attributes);
        if (options_.beforeMove) options_.beforeMove(file());
        closeFile();
        options_.heldTarget.reset();
        // A read-only target refuses the move; only that bit is cleared, and a
        // link is replaced itself, never what it points to.
        const DWORD old = ::GetFileAttributesW(target_.c_str());
        const bool clearReadOnly = old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY) &&
                                   !(old & FILE_ATTRIBUTE_REPARSE_POINT);
        if (clearReadOnly) ::SetFileAttributesW(target_.c_str(), old & ~DWORD(FILE_ATTRIBUTE_READONLY));
        if (!::MoveFileExW(temp_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            const DWORD why = ::GetLastError();
            if (clearReadOnly) ::SetFileAttributesW(target_.c_str(), old);
            ::DeleteFileW(temp_.c_str());
            committed_ = true; // nothing is left to remove
            // The move is refused with "Access denied." where a directory stands; said as the layer says it elsewhere.
            const bool directory = old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_DIRECTORY) &&
                                   !(old & FILE_ATTRIBUTE_REPARSE_POINT);
            throw ImageError("Cannot create file " + path(), directory ? "it is a directory" : win::errorText(why));
        }
        committed_ = true;
    }

private:
    // Read-only, hidden, system and archive as the image has them; none at all is "normal".
    void applyAttributes(std::uint8_t attributes) {
        constexpr DWORD kSettable =
            FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
        FILE_BASIC_INFO info{};
        info.FileAttributes = attributes & kSettable ? attributes & kSettable : FILE_ATTRIBUTE_NORMAL;
        if (!::SetFileInformationByHandle(file(), FileBasicInfo, &info, sizeof info))
            throw ImageError("Cannot set the attributes of file " + path(), win::errorText(::GetLastError()));
    }

    std::wstring temp_;
    std::wstring target_;
    win::ReplaceOptions options_;
    bool committed_ = false;
};

// A name no other file in the directory has, short enough for any target name
// the directory can hold. No leading dot: Wine would show it hidden.
std::wstring temporaryName(const std::wstring& targetName) {
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    constexpr std::size_t kKeep = 200; // of the 255 a name may have, leaving room for the suffix
    std::wstring name = targetName.substr(0, kKeep) + L".";
    unsigned value = seed ^ (unsigned(::GetCurrentProcessId()) << 16) ^ (counter++ * 2654435761u);
    for (int i = 0; i < 8; ++i, value /= 36) name += L"0123456789abcdefghijklmnopqrstuvwxyz"[value % 36];
    return name + L".part";
}

std::wstring inDirectory(const std::wstring& dir, const std::wstring& name) {
    std::wstring path = dir;
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
    return path + name;
}

} // namespace

std::unique_ptr<Stream> win::createReplacing(const std::string& displayPath, const std::wstring& dir,
                                             const std::wstring& name, ReplaceOptions options) {
    const std::string failure = "Cannot create file " + displayPath;
    // The temporary name is shortened; a name no directory can hold must fail now, not at the move.
    if (name.size() > kMaxNameLength) throw ImageError(failure, win::errorText(ERROR_FILENAME_EXCED_RANGE));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring temp = inDirectory(dir, temporaryName(name));
        HANDLE h = ::CreateFileW(temp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD why = ::GetLastError();
            if (why == ERROR_FILE_EXISTS) continue;
            throw ImageError(failure, win::errorText(why));
        }
        return std::make_unique<ReplacingStream>(displayPath, h, std::move(temp), inDirectory(dir, name),
                                                 std::move(options));
    }
    throw ImageError(failure, "no free temporary name beside it");
}

namespace {

std::unique_ptr<Stream> openReplacing(const std::string& path) {
    const std::string failure = "Cannot create file " + path;
    const std::string name = fs::baseName(path);
    if (name.empty() || name == "." || name == ".." || fs::isSeparator(name.back()))
        throw ImageError(failure, "it names a directory");
    const auto wideName = win::wideFromUtf8(name);
    if (!wideName) throw ImageError(failure, "the name is not valid UTF-8");
    // Said the same way on every Windows release, before the system's lookup could word it otherwise.
    if (wideName->size() > kMaxNameLength) throw ImageError(failure, win::errorText(ERROR_FILENAME_EXCED_RANGE));
    const std::wstring target = win::apiPath(path);

    // An existing file is held so that a stream of this program, which shares
    // nothing, cannot open it meanwhile, and a file another opener has is not
    // replaced under it. Plain readers still see the old file; delete sharing
    // lets the move replace it at the end.
    win::Handle held;
    const DWORD existing = ::GetFileAttributesW(target.c_str());
    if (existing == INVALID_FILE_ATTRIBUTES) {
        // A name the directory cannot hold fails here, not at the move after all the work.
        const DWORD why = ::GetLastError();
        if (why != ERROR_FILE_NOT_FOUND) throw ImageError(failure, win::errorText(why));
    } else {
        if (existing & FILE_ATTRIBUTE_DIRECTORY) throw ImageError(failure, "it is a directory");
        // Write access keeps a second replacing stream out; a read-only file grants only read.
        const DWORD access = (existing & FILE_ATTRIBUTE_READONLY) ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
        held = win::Handle(::CreateFileW(target.c_str(), access, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!held.valid()) {
            const DWORD why = ::GetLastError();
            throw ImageError(failure, why == ERROR_SHARING_VIOLATION ? "it is in use" : win::errorText(why));
        }
    }

    win::ReplaceOptions options;
    options.heldTarget = std::move(held);
    return win::createReplacing(path, win::apiPath(fs::parentPath(path)), *wideName, std::move(options));
}

} // namespace

std::optional<fs::FileId> openedFileId(const Stream& stream) {
    const auto* file = dynamic_cast<const win::HandleStream*>(&stream);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !::GetFileInformationByHandle(file->handle(), &info)) return std::nullopt;
    return fs::FileId{info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::unique_ptr<Stream> openFileStream(const std::string& path, OpenMode mode) {
    if (mode == OpenMode::Replace) return openReplacing(path);
    const std::string failure = (mode == OpenMode::Create ? "Cannot create file " : "Cannot open file ") + path;
    DWORD access = GENERIC_WRITE;
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
    case OpenMode::Create: disposition = CREATE_ALWAYS; break;
    case OpenMode::Read: access = GENERIC_READ; break;
    case OpenMode::Write: break;
    case OpenMode::Replace: break;
    }
    // Share mode 0: while the stream lives, no other opener, this process included, gets the file.
    win::Handle h(::CreateFileW(win::apiPath(path).c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
    if (!h.valid()) {
        const DWORD why = ::GetLastError();
        throw ImageError(failure, why == ERROR_SHARING_VIOLATION ? "it is in use" : win::errorText(why));
    }
    // Only files on disk are streams: a reserved name such as NUL or CON opens a device.
    if (::GetFileType(h.get()) != FILE_TYPE_DISK) throw ImageError(failure, "not a regular file");
    return std::make_unique<WindowsFileStream>(path, h.release());
}

} // namespace diskorra
