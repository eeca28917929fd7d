/*
 * Makes a scratch directory that lasts as long as its TempDir, and reads and writes whole files
 * for fixtures. Paths are strings to callers and go through fs::toPath where the standard library
 * needs them. writeFile doesn't create parent directories, so makeDirs has to run first for a
 * nested path.
 */
#include "support/temp_dir.hpp"

#include "host/file_stream.hpp"
#include "host/fs.hpp"
#include "host/utf8_path.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace diskorra::test {

namespace stdfs = std::filesystem;

TempDir::TempDir() : TempDir(fs::fromPath(stdfs::temp_directory_path())) {}

TempDir::TempDir(const std::string& parent) {
    // create_directory fails on a name that exists, so the directory is new and ours.
    std::random_device seed;
    std::mt19937_64 random(seed());
    const stdfs::path base = fs::toPath(parent);
    // A taken name and a failed create both move on to another number, so a missing parent throws
    // only after 100 tries.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const stdfs::path candidate = base / ("diskorra-test-" + std::to_string(random() % 1000000000));
        std::error_code ec;
        if (stdfs::create_directory(candidate, ec)) {
            path_ = fs::fromPath(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary directory under " + fs::fromPath(base));
}

std::string TempDir::operator/(const std::string& relative) const { return fs::joinPath(path_, native(relative)); }

TempDir::~TempDir() {
    std::error_code ec;
    // Fixtures may leave read-only files and directories behind; give write access back first.
    for (auto it = stdfs::recursive_directory_iterator(fs::toPath(path_), ec); !ec && it != stdfs::recursive_directory_iterator(); it.increment(ec))
        if (!it->is_symlink()) stdfs::permissions(it->path(), stdfs::perms::owner_all, stdfs::perm_options::add, ec);
    // Runs even when the walk above stopped on an error; a failure here goes into ec and is not
    // reported.
    stdfs::remove_all(fs::toPath(path_), ec);
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(fs::toPath(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write fixture " + path);
}

std::unique_ptr<Stream> newFileStream(const std::string& path) {
    writeFile(path, "");
    return openFileStream(path, OpenMode::Write);
}

std::string readFile(const std::string& path) {
    std::ifstream in(fs::toPath(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void makeDirs(const std::string& path) { stdfs::create_directories(fs::toPath(path)); }

std::string native(std::string path) {
    // "a/x" becomes "a\x" on Windows and stays as it is where the separator is already '/'.
    for (char& c : path)
        if (c == '/') c = fs::separator();
    return path;
}

} // namespace diskorra::test
