// Seekable byte streams over files: shared by readers, held alone by a writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace diskorra {

enum class OpenMode {
    Read,   // existing file, read only
    Write,  // existing file, written in place without truncation
    Replace, // a new file under a temporary name beside path, which replaces
             // path only when committed; an uncommitted one is removed
    New,     // as Replace, but the commit never replaces: a file that is at
             // path by then (it appeared meanwhile) fails it
};

// Reads and writes report the bytes moved and never throw; a read at the end
// moves fewer bytes. Positions are 64-bit.
class Stream {
public:
    virtual ~Stream() = default;
    virtual std::size_t read(void* buffer, std::size_t count) = 0;
    virtual std::size_t write(const void* buffer, std::size_t count) = 0;
    // Absolute seek; a negative position fails and leaves the position alone.
    virtual bool seek(std::int64_t position) = 0;
    virtual std::int64_t position() const = 0;
    virtual std::int64_t size() const = 0;
    // Attribute byte (Windows bit values) of the open file.
    virtual std::uint8_t attributes() const = 0;
    // When the open file was last written, in the host's own units (only ever
    // compared, to notice a file written to while it is read); nullopt where
    // the stream has no such time.
    virtual std::optional<std::int64_t> modified() const { return std::nullopt; }
    // The path as passed when the stream was opened.
    virtual const std::string& path() const = 0;
    // Why the last read or write moved fewer bytes than asked ("" when unknown).
    virtual std::string lastError() const = 0;
    // Makes what a stream opened to replace a file wrote the file at its path:
    // flushed to the disk, then renamed over the old file. Throws ImageError.
    // Other streams have nothing to commit.
    virtual void commit() {}

    // Commit in steps, for files replaced together as a set (the parts of a
    // split image), so that a failure part-way leaves the old set whole:
    // publish() puts the new file in place while keeping the old one aside,
    // restore() undoes a publish (the old file back, the new one gone), and
    // dropOld() removes the old file once every file of the set is in place.
    // Streams that cannot keep the old file publish by committing.
    virtual void publish() { commit(); }
    virtual void restore() {}
    virtual void dropOld() {}
    // For a stream opened to replace a file, the paths of its hidden files:
    // the new file until it takes its place, and where publish() keeps the
    // old one. "" for other streams.
    virtual std::string pendingPath() const { return {}; }
    virtual std::string keptPath() const { return {}; }
};

// How operations open files; tests substitute streams that fail on purpose.
using StreamOpener = std::function<std::unique_ptr<Stream>(const std::string& path, OpenMode mode)>;

} // namespace diskorra
