// Windows pieces the host layer shares between its file streams, the copy
// between files and the extraction target: streams that name their file, and
// one that writes a new file under a temporary name and moves it over its
// target only on commit.
#pragma once

#include "host/text_windows.hpp"
#include "image/stream.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace diskorra::win {

// A stream over one open host file, saying which, so that data can be copied
// between two such files without the caller's own buffer.
class HandleStream : public Stream {
public:
    virtual HANDLE handle() const = 0;
};

struct ReplaceOptions {
    bool replace = true;                     // false: the move never replaces a file that appeared meanwhile
    bool flushToDisk = true;                 // FlushFileBuffers before the move
    std::optional<std::uint8_t> attributes;  // applied to the new file just before the move
    std::function<void(HANDLE file)> beforeMove; // last check before the old file goes; throws to refuse
    Handle heldTarget;                       // the old file, held until the move
};

// A new file created exclusively under a temporary name in the directory dir
// (an API path); commit moves it over name there, clearing only the read-only
// bit of an old file first, and replacing a link itself, never its target.
// Destruction without commit removes it. Failures say "Cannot create file
// <displayPath>" with the reason.
std::unique_ptr<Stream> createReplacing(const std::string& displayPath, const std::wstring& dir,
                                        const std::wstring& name, ReplaceOptions options);

} // namespace diskorra::win
