// A fresh directory under the system's temp folder, removed with everything in it.
#pragma once

#include "image/stream.hpp"

#include <memory>
#include <string>

namespace diskorra::test {

class TempDir {
public:
    TempDir();
    // A new directory under parent (another file system than the temporary folder's, say).
    explicit TempDir(const std::string& parent);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path(), a separator, relative; with the host's separators throughout, as the layer joins paths.
    std::string operator/(const std::string& relative) const;

private:
    std::string path_;
};

// Small file helpers for fixtures; each fails the calling test through an exception on error.
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
void makeDirs(const std::string& path); // like mkdir -p
// path emptied (made when missing), then opened through the host's file stream
// to be written in place, held alone as every writer holds its file: the test
// side's stream that writes a file from its start.
std::unique_ptr<Stream> newFileStream(const std::string& path);

// path with '/' turned into the host's separator ('\\' on Windows), to compare with paths the layer joined.
std::string native(std::string path);

} // namespace diskorra::test
