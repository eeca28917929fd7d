// Windows file streams: CreateFileW with share mode 0 gives the exclusive open.
// A read-ahead buffer absorbs the codec's tiny reads; writes go straight to
// the file so a failure is seen by the write that caused it.
#include "host/file_stream.hpp"

#include "host/text_windows.hpp"
#include "image/image_error.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace diskorra {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::size_t kLargestCall = 1u << 30; // one ReadFile/WriteFile moves at most a DWORD's worth

OVERLAPPED at(std::int64_t position) {
    OVERLAPPED o{};
    o.Offset = DWORD(std::uint64_t(position) & 0xFFFFFFFFu);
    o.OffsetHigh = DWORD(std::uint64_t(position) >> 32);
    return o;
}

class WindowsFileStream final : public Stream {
public:
    WindowsFileStream(std::string path, HANDLE h) : path_(std::move(path)), file_(h) {}

    std::size_t read(void* buffer, std::size_t count) override {
        auto* out = static_cast<unsigned char*>(buffer);
        std::size_t done = 0;
        // Serve what the read-ahead buffer holds first.
        if (readPos_ < readEnd_) {
            std::size_t n = std::min(count, readEnd_ - readPos_);
            std::memcpy(out, buffer_.data() + readPos_, n);
            readPos_ += n;
            done += n;
            pos_ += std::int64_t(n);
        }
        while (done < count) {
            std::size_t want = count - done;
            if (want >= kBufferSize) {
                // The buffer is spent and pos_ moves past it: its window must not outlive this read.
                dropReadAhead();
                std::size_t got = readAt(out + done, want);
                if (got == 0) break;
                done += got;
                pos_ += std::int64_t(got);
                continue;
            }
            buffer_.resize(kBufferSize);
            std::size_t got = readAt(buffer_.data(), kBufferSize);
            if (got == 0) break;
            readPos_ = 0;
            readEnd_ = got;
            std::size_t n = std::min(want, readEnd_);
            std::memcpy(out + done, buffer_.data(), n);
            readPos_ = n;
            done += n;
            pos_ += std::int64_t(n);
        }
        return done;
    }

    std::size_t write(const void* buffer, std::size_t count) override {
        dropReadAhead();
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
        // Keep the read-ahead when the target lies inside it.
        std::int64_t bufStart = pos_ - std::int64_t(readPos_);
        if (readEnd_ > 0 && position >= bufStart && position <= bufStart + std::int64_t(readEnd_)) {
            readPos_ = std::size_t(position - bufStart);
        } else {
            dropReadAhead();
        }
        pos_ = position;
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

private:
    // One positioned read; 0 at the end of the file or on failure (noted in lastError_).
    std::size_t readAt(unsigned char* out, std::size_t count) {
        DWORD got = 0;
        OVERLAPPED o = at(pos_);
        if (!::ReadFile(file_.get(), out, DWORD(std::min(count, kLargestCall)), &got, &o)) {
            const DWORD why = ::GetLastError();
            if (why != ERROR_HANDLE_EOF) lastError_ = win::errorText(why);
            return 0;
        }
        return got;
    }

    void dropReadAhead() {
        readPos_ = 0;
        readEnd_ = 0;
    }

    std::string path_;
    win::Handle file_;
    std::int64_t pos_ = 0;
    std::vector<unsigned char> buffer_; // read-ahead
    std::size_t readPos_ = 0, readEnd_ = 0;
    std::string lastError_;
};

} // namespace

std::unique_ptr<Stream> openFileStream(const std::string& path, OpenMode mode) {
    const std::string failure = (mode == OpenMode::Create ? "Cannot create file " : "Cannot open file ") + path;
    DWORD access = GENERIC_WRITE;
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
    case OpenMode::Create: disposition = CREATE_ALWAYS; break;
    case OpenMode::Read: access = GENERIC_READ; break;
    case OpenMode::Write: break;
    }
    // Share mode 0: while the stream lives, no other opener, this process included, gets the file.
    win::Handle h(::CreateFileW(win::apiPath(path).c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
    // Only files on disk are streams: a reserved name such as NUL or CON opens a device.
    if (!h.valid() || ::GetFileType(h.get()) != FILE_TYPE_DISK) throw ImageError(failure);
    return std::make_unique<WindowsFileStream>(path, h.release());
}

} // namespace diskorra
