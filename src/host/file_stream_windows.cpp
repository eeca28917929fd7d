// Windows file streams: a read shares reading only (FILE_SHARE_READ), any other
// mode shares nothing (share mode 0).
// A read-ahead buffer absorbs the codec's tiny reads; writes go straight to
// the file so a failure is seen by the write that caused it.
// A replacing stream writes a temporary file beside its target and moves it
// over the target on commit, so the old file stays whole until the new one is.
#include "host/file_stream.hpp"

#include "host/fs.hpp"
#include "host/files_windows.hpp"
#include "host/read_ahead.hpp"
#include "host/set_files.hpp"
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

    std::optional<std::int64_t> modified() const override {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!::GetFileInformationByHandle(file_.get(), &info)) return std::nullopt;
        return std::int64_t((std::uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) |
                            info.ftLastWriteTime.dwLowDateTime);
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
// target, destruction without commit removes it. publish() first moves an old
// target aside under a name of its own, which restore() moves back and
// dropOld() removes.
class ReplacingStream final : public WindowsFileStream {
public:
    ReplacingStream(std::string path, HANDLE file, std::wstring temp, std::wstring target, std::string pendingPath,
                    win::ReplaceOptions options)
        : WindowsFileStream(std::move(path), file), temp_(std::move(temp)), target_(std::move(target)),
          kept_(temp_ + L".old"), pendingPath_(std::move(pendingPath)), options_(std::move(options)) {}
    ~ReplacingStream() override {
        // An old file still kept aside here is one restore could not put back: it stays for the user.
        if (committed_ || removed_) return;
        closeFile();
        ::DeleteFileW(temp_.c_str());
    }

    void commit() override { move(false); }
    void publish() override { move(true); }

    void restore() override {
        if (!committed_) return;
        if (oldKept_) {
            if (!::MoveFileExW(kept_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                throw ImageError(ErrorKind::Host, "Cannot put back the old file " + path() + " (it is kept as " + keptPath() + ")",
                                 win::errorText(::GetLastError()));
            oldKept_ = false;
        } else if (!::DeleteFileW(target_.c_str())) {
            throw ImageError(ErrorKind::Host, "Cannot remove the new file " + path(), win::errorText(::GetLastError()));
        }
        committed_ = false;
        removed_ = true; // the new file is gone: nothing left to remove
    }

    void dropOld() override {
        if (!oldKept_) return;
        if (!::DeleteFileW(kept_.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND)
            throw ImageError(ErrorKind::Host, "Cannot remove the old file kept as " + keptPath(), win::errorText(::GetLastError()));
        oldKept_ = false;
    }

    std::string pendingPath() const override { return pendingPath_; }
    std::string keptPath() const override { return pendingPath_ + ".old"; }

private:
    void move(bool keepOld) {
        if (committed_) return;
        if (options_.flushToDisk && !::FlushFileBuffers(file()))
            throw ImageError(ErrorKind::Host, "Cannot write to file " + path() + ": " + win::errorText(::GetLastError()));
        if (options_.attributes) applyAttributes(*options_.attributes);
        if (options_.beforeMove) options_.beforeMove(file());
        closeFile();
        options_.heldTarget.reset();
        const DWORD old = ::GetFileAttributesW(target_.c_str());
        const bool exists = old != INVALID_FILE_ATTRIBUTES;
        const bool directory = exists && (old & FILE_ATTRIBUTE_DIRECTORY) && !(old & FILE_ATTRIBUTE_REPARSE_POINT);
        // A stream that may not replace finds a file here only if one appeared
        // meanwhile: it is left as it is, never moved aside and replaced.
        if (exists && !directory && !options_.replace)
            fail("it appeared while the image was written, and is left as it is", true);
        if (keepOld && exists && !directory) {
            if (!::MoveFileExW(target_.c_str(), kept_.c_str(), MOVEFILE_WRITE_THROUGH))
                fail(win::errorText(::GetLastError()), false);
            oldKept_ = true;
        }
        // A read-only target refuses the move; only that bit is cleared, and a
        // link is replaced itself, never what it points to.
        const bool clearReadOnly = !oldKept_ && exists && (old & FILE_ATTRIBUTE_READONLY) &&
                                   !(old & FILE_ATTRIBUTE_REPARSE_POINT);
        if (clearReadOnly && options_.replace) ::SetFileAttributesW(target_.c_str(), old & ~DWORD(FILE_ATTRIBUTE_READONLY));
        const DWORD flags = MOVEFILE_WRITE_THROUGH | (options_.replace ? MOVEFILE_REPLACE_EXISTING : 0);
        if (!::MoveFileExW(temp_.c_str(), target_.c_str(), flags)) {
            const DWORD why = ::GetLastError();
            if (clearReadOnly && options_.replace) ::SetFileAttributesW(target_.c_str(), old);
            if (oldKept_ && ::MoveFileExW(kept_.c_str(), target_.c_str(), MOVEFILE_WRITE_THROUGH)) oldKept_ = false;
            // The move is refused with "Access denied." where a directory stands; said as the layer says it elsewhere.
            fail(directory ? "it is a directory"
                 : !options_.replace && (why == ERROR_ALREADY_EXISTS || why == ERROR_FILE_EXISTS)
                     ? "it appeared while the image was written, and is left as it is"
                     : win::errorText(why),
                 true);
        }
        committed_ = true;
    }

    [[noreturn]] void fail(const std::string& why, bool removeTemp) {
        if (removeTemp) {
            ::DeleteFileW(temp_.c_str());
            removed_ = true; // nothing is left to remove
        }
        throw ImageError(ErrorKind::Host, "Cannot create file " + path(), why);
    }

    // Read-only, hidden, system and archive as the image has them; none at all is "normal".
    void applyAttributes(std::uint8_t attributes) {
        constexpr DWORD kSettable =
            FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
        FILE_BASIC_INFO info{};
        info.FileAttributes = attributes & kSettable ? attributes & kSettable : FILE_ATTRIBUTE_NORMAL;
        if (!::SetFileInformationByHandle(file(), FileBasicInfo, &info, sizeof info))
            throw ImageError(ErrorKind::Host, "Cannot set the attributes of file " + path(), win::errorText(::GetLastError()));
    }

    std::wstring temp_;
    std::wstring target_;
    std::wstring kept_; // where publish keeps an old target
    std::string pendingPath_;
    win::ReplaceOptions options_;
    bool committed_ = false;
    bool removed_ = false; // the temporary file is gone without a commit
    bool oldKept_ = false;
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
    if (name.size() > kMaxNameLength) throw ImageError(ErrorKind::Host, failure, win::errorText(ERROR_FILENAME_EXCED_RANGE));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring tempName = temporaryName(name);
        std::wstring temp = inDirectory(dir, tempName);
        HANDLE h = ::CreateFileW(temp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD why = ::GetLastError();
            if (why == ERROR_FILE_EXISTS) continue;
            throw ImageError(ErrorKind::Host, failure, win::errorText(why));
        }
        std::string pending = fs::joinPath(fs::parentPath(displayPath), win::utf8FromWide(tempName));
        return std::make_unique<ReplacingStream>(displayPath, h, std::move(temp), inDirectory(dir, name),
                                                 std::move(pending), std::move(options));
    }
    throw ImageError(ErrorKind::Host, failure, "no free temporary name beside it");
}

namespace {

std::unique_ptr<Stream> openReplacing(const std::string& path, bool replace) {
    const std::string failure = "Cannot create file " + path;
    const std::string name = fs::baseName(path);
    if (name.empty() || name == "." || name == ".." || fs::isSeparator(name.back()))
        throw ImageError(ErrorKind::Host, failure, "it names a directory");
    const auto wideName = win::wideFromUtf8(name);
    if (!wideName) throw ImageError(ErrorKind::Host, failure, "the name is not valid UTF-8");
    // Said the same way on every Windows release, before the system's lookup could word it otherwise.
    if (wideName->size() > kMaxNameLength) throw ImageError(ErrorKind::Host, failure, win::errorText(ERROR_FILENAME_EXCED_RANGE));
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
        if (why != ERROR_FILE_NOT_FOUND) throw ImageError(ErrorKind::Host, failure, win::errorText(why));
    } else {
        if (existing & FILE_ATTRIBUTE_DIRECTORY) throw ImageError(ErrorKind::Host, failure, "it is a directory");
        if (!replace) throw ImageError(ErrorKind::Refused, failure, "it exists, and is not to be replaced");
        // Write access keeps a second replacing stream out; a read-only file grants only read.
        const DWORD access = (existing & FILE_ATTRIBUTE_READONLY) ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
        held = win::Handle(::CreateFileW(target.c_str(), access, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!held.valid()) {
            const DWORD why = ::GetLastError();
            throw ImageError(ErrorKind::Host, failure, why == ERROR_SHARING_VIOLATION ? "it is in use" : win::errorText(why));
        }
    }

    win::ReplaceOptions options;
    options.replace = replace;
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
    if (mode == OpenMode::Replace || mode == OpenMode::New) return openReplacing(path, mode == OpenMode::Replace);
    const std::string failure = "Cannot open file " + path;
    const DWORD access = mode == OpenMode::Read ? GENERIC_READ : GENERIC_WRITE;
    // A reader admits other readers and nothing else; a writer admits no
    // opener at all, this process included.
    const DWORD share = mode == OpenMode::Read ? FILE_SHARE_READ : 0;
    win::Handle h(::CreateFileW(win::apiPath(path).c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
    if (!h.valid()) {
        const DWORD why = ::GetLastError();
        throw ImageError(ErrorKind::Host, failure, why == ERROR_SHARING_VIOLATION ? "it is in use" : win::errorText(why));
    }
    // Only files on disk are streams: a reserved name such as NUL or CON opens a device.
    if (::GetFileType(h.get()) != FILE_TYPE_DISK) throw ImageError(ErrorKind::Host, failure, "not a regular file");
    return std::make_unique<WindowsFileStream>(path, h.release());
}

} // namespace diskorra

namespace diskorra::host {

std::string moveReplacing(const std::string& from, const std::string& to) {
    return ::MoveFileExW(win::apiPath(from).c_str(), win::apiPath(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? ""
               : win::errorText(::GetLastError());
}

std::string removeFile(const std::string& path) {
    if (::DeleteFileW(win::apiPath(path).c_str())) return "";
    const DWORD why = ::GetLastError();
    return why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND ? "" : win::errorText(why);
}

void syncDirectory(const std::string&) {} // MOVEFILE_WRITE_THROUGH has each move on the disk already

std::string keptAsideName(const std::string& name) {
    const std::optional<std::wstring> wide = win::wideFromUtf8(name);
    return win::utf8FromWide(temporaryName(wide.value_or(L"part"))) + ".old";
}

std::optional<std::string> abandonedFileTarget(const std::string& entry) {
    std::string name = entry;
    if (name.ends_with(".old")) name.resize(name.size() - 4);
    constexpr std::size_t kTail = 1 + 8 + 5; // ".xxxxxxxx.part"
    if (!name.ends_with(".part") || name.size() < 1 + kTail || name[name.size() - kTail] != '.') return std::nullopt;
    return name.substr(0, name.size() - kTail);
}

// A temporary file is open, sharing nothing, while its run writes it: the delete fails then.
bool removeIfAbandoned(const std::string& path) { return ::DeleteFileW(win::apiPath(path).c_str()) != 0; }

} // namespace diskorra::host
