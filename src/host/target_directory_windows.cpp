// The extraction target on Windows: each directory is held open while it is
// walked, without delete sharing, so it cannot be renamed or swapped for a
// link meanwhile; a link (symbolic link or junction) in a directory's place
// is refused, and files are written under temporary names and moved into place.
#include "host/target_directory.hpp"

#include "host/files_windows.hpp"
#include "host/fs.hpp"
#include "image/image_error.hpp"

#include <map>
#include <memory>
#include <utility>

namespace diskorra {
namespace {

using Id = std::pair<std::uint64_t, std::uint64_t>; // volume serial, file index

std::optional<Id> idOf(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info)) return std::nullopt;
    return Id{info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

win::Handle openDirectory(const std::wstring& path, DWORD extraFlags) {
    return win::Handle(::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | extraFlags, nullptr));
}

} // namespace

struct TargetDirectory::State {
    win::Handle handle;
    std::string path;   // for messages
    std::wstring api;   // for the calls
    // What each name written here during this extraction became, to catch a
    // second name landing on the same directory or file.
    std::map<Id, std::string> written;
    std::shared_ptr<const std::vector<fs::FileId>> keptOff; // files no name here may replace
    fs::FoldedNames folded; // folds unless told otherwise, as Windows directories do (set when opened)

    // Throws when the file at target (name here) is one of the files kept off.
    void refuseKeptOff(const std::wstring& target, const std::string& name) const {
        if (!keptOff) return;
        win::Handle old(::CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr));
        if (!old.valid()) return;
        const std::optional<Id> id = idOf(old.get());
        if (!id) return;
        for (const fs::FileId& kept : *keptOff)
            if (kept.device == id->first && kept.inode == id->second)
                throw ImageError(ErrorKind::Refused, "Cannot extract \"" + name + "\" into " + path + ": it is the image being read");
    }

    void refuseWritten(const Id& id, const std::string& name) const {
        auto at = written.find(id);
        if (at == written.end()) return;
        if (at->second == name)
            throw ImageError(ErrorKind::Refused, "Cannot extract \"" + name + "\" twice into " + path + ": the image lists it twice");
        throw ImageError(ErrorKind::Refused, "Cannot extract both \"" + at->second + "\" and \"" + name + "\" into " + path +
                         ": they are the same file here");
    }
};

TargetDirectory::TargetDirectory(std::unique_ptr<State> state) : state_(std::move(state)) {}

bool fs::directoryFoldsCase(const std::string&) { return true; }

TargetDirectory::TargetDirectory(const std::string& path, std::optional<bool> foldsCase)
    : state_(std::make_unique<State>()) {
    state_->path = path;
    state_->folded.foldsCase = foldsCase.value_or(true);
    state_->api = win::apiPath(path);
    state_->handle = openDirectory(state_->api, 0);
    if (!state_->handle.valid()) throw ImageError(ErrorKind::Host, "Cannot open directory " + path, win::errorText(::GetLastError()));
}

TargetDirectory::~TargetDirectory() = default;
TargetDirectory::TargetDirectory(TargetDirectory&&) noexcept = default;
TargetDirectory& TargetDirectory::operator=(TargetDirectory&&) noexcept = default;

const std::string& TargetDirectory::path() const { return state_->path; }

TargetDirectory TargetDirectory::enter(const std::string& name) {
    auto child = std::make_unique<State>();
    child->path = fs::joinPath(state_->path, name);
    child->keptOff = state_->keptOff;
    child->folded.foldsCase = state_->folded.foldsCase;
    const std::string failure = "Cannot create directory " + child->path;
    state_->folded.refuse(name, state_->path);
    const auto wideName = win::wideFromUtf8(name);
    if (!wideName) throw ImageError(ErrorKind::Host, failure, "the name is not valid UTF-8");
    child->api = state_->api + (state_->api.ends_with(L'\\') ? L"" : L"\\") + *wideName;
    if (!::CreateDirectoryW(child->api.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        throw ImageError(ErrorKind::Host, failure, win::errorText(::GetLastError()));
    const DWORD attributes = ::GetFileAttributesW(child->api.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) throw ImageError(ErrorKind::Host, failure, win::errorText(::GetLastError()));
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        throw ImageError(ErrorKind::Host, failure, "a link is in its place, and links in the target are not followed");
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) throw ImageError(ErrorKind::Host, failure, "a file is in its place");
    child->handle = openDirectory(child->api, FILE_FLAG_OPEN_REPARSE_POINT);
    if (!child->handle.valid()) throw ImageError(ErrorKind::Host, failure, win::errorText(::GetLastError()));
    const auto id = idOf(child->handle.get());
    if (!id) throw ImageError(ErrorKind::Host, failure, win::errorText(::GetLastError()));
    state_->refuseWritten(*id, name);
    state_->written.emplace(*id, name);
    return TargetDirectory(std::move(child));
}

void TargetDirectory::applyAttributes(std::uint8_t attributes) {
    constexpr DWORD kSettable =
        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
    FILE_BASIC_INFO info{};
    info.FileAttributes = FILE_ATTRIBUTE_DIRECTORY | (attributes & kSettable);
    // Like the other attribute failures of an extraction, this one is ignored.
    ::SetFileInformationByHandle(state_->handle.get(), FileBasicInfo, &info, sizeof info);
}

void TargetDirectory::keepOff(std::vector<fs::FileId> files) {
    state_->keptOff = std::make_shared<const std::vector<fs::FileId>>(std::move(files));
}

std::unique_ptr<Stream> TargetDirectory::createFile(const std::string& name, std::uint8_t attributes) {
    const std::string path = fs::joinPath(state_->path, name);
    const auto wideName = win::wideFromUtf8(name);
    if (!wideName) throw ImageError(ErrorKind::Host, "Cannot create file " + path, "the name is not valid UTF-8");
    win::ReplaceOptions options;
    // Each file is one of thousands; the system writes them out, as for any copy.
    options.flushToDisk = false;
    options.attributes = attributes;
    const std::wstring target = state_->api + (state_->api.ends_with(L'\\') ? L"" : L"\\") + *wideName;
    state_->refuseKeptOff(target, name);
    state_->folded.refuse(name, state_->path);
    options.beforeMove = [state = state_.get(), name, target](HANDLE file) {
        state->refuseKeptOff(target, name);
        win::Handle old(::CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr));
        if (old.valid())
            if (const auto id = idOf(old.get())) state->refuseWritten(*id, name);
        // The new file keeps its identity through the move.
        if (const auto id = idOf(file)) state->written.emplace(*id, name);
    };
    return win::createReplacing(path, state_->api, *wideName, std::move(options));
}

} // namespace diskorra
