// Output paths of every kind the host can put there: only a regular file is
// ever replaced (and only with --force); a device, FIFO, socket or directory
// is refused as what it is; an input reached through a link, or a part of the
// input's set, is never an output; and extraction or get never replace the
// image they read. Devices are made with mknod in a private directory (as
// root only), never in the real /dev.
#include "cli_run.hpp"
#include "support/container_writer.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace diskorra::test {
namespace {

namespace stdfs = std::filesystem;

const std::vector<Node> kTree = {fileNode("a.bin", std::string(5000, 'a')), dirNode("d", {fileNode("x", "x")})};

// What is put at the output path; "" when it was made, else why it cannot be here.
using Maker = std::string (*)(const TempDir& temp, const std::string& path);

std::string makeNothing(const TempDir&, const std::string&) { return ""; }
std::string makeFile(const TempDir&, const std::string& path) {
    writeFile(path, "the user's file");
    return "";
}
std::string makeDevice(const TempDir&, const std::string& path) {
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        return std::string("mknod needs root: ") + std::strerror(errno);
    return "";
}
std::string makeFifo(const TempDir&, const std::string& path) {
    return ::mkfifo(path.c_str(), 0666) == 0 ? "" : std::string("mkfifo: ") + std::strerror(errno);
}
std::string makeSocket(const TempDir&, const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return "the temp path is too long for a socket";
    std::strcpy(address.sun_path, path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) ::close(fd); // the socket file stays
    return bound ? "" : std::string("bind: ") + std::strerror(errno);
}
std::string makeDirectory(const TempDir&, const std::string& path) {
    makeDirs(path + "/inside");
    return "";
}
std::string linkInput(const TempDir& temp, const std::string& path) {
    stdfs::create_symlink(temp / "game.1.iso", path);
    return "";
}
std::string hardLinkInput(const TempDir& temp, const std::string& path) {
    stdfs::create_hard_link(temp / "game.1.iso", path);
    return "";
}

struct Kind {
    const char* name;
    Maker make;
    const char* output;      // the output path, relative to the temp dir; nullptr for the verb's own
    const char* refused;     // what the refusal says without --force ("" when the run succeeds)
    const char* forcedToo;   // what it says with --force ("" when the run then succeeds)
    bool convertOnly;        // a link to the input or a part of it: only convert reads a file it could write
};

const Kind kKinds[] = {
    {"no file", makeNothing, nullptr, "", "", false},
    {"an existing file", makeFile, nullptr, " exists; use --force to replace it", "", false},
    {"a character device", makeDevice, nullptr, " is a character device, not a file", " is a character device, not a file", false},
    {"a FIFO", makeFifo, nullptr, " is a FIFO, not a file", " is a FIFO, not a file", false},
    {"a socket", makeSocket, nullptr, " is a socket, not a file", " is a socket, not a file", false},
    {"a directory", makeDirectory, nullptr, " is a directory, not a file", " is a directory, not a file", false},
    {"the input through a symbolic link", linkInput, nullptr, "it is an input", "it is an input", true},
    {"the input through a hard link", hardLinkInput, nullptr, "it is an input", "it is an input", true},
    {"a part of the input's set", makeNothing, "game.2.iso", "it is an input", "it is an input", true},
};

struct Verb {
    const char* name;
    const char* output; // the output it writes, relative to the temp dir
    std::vector<std::string> (*args)(const TempDir& temp, const std::string& output);
};

const Verb kVerbs[] = {
    {"build", "out.iso",
     [](const TempDir& t, const std::string& out) { return std::vector<std::string>{"build", t / "content", out}; }},
    {"convert", "out.iso",
     [](const TempDir& t, const std::string& out) { return std::vector<std::string>{"convert", t / "game.1.iso", "-o", out}; }},
    {"get", "a.bin",
     [](const TempDir& t, const std::string&) { return std::vector<std::string>{"get", t / "game.1.iso", "a.bin", "-C", t.path()}; }},
};

stdfs::file_type typeAt(const std::string& path) {
    std::error_code error;
    return stdfs::symlink_status(path, error).type();
}

TEST(PosixOutputPaths, OnlyARegularFileIsReplacedAndOnlyWithForce) {
    const MadeImage made = makeImage(kTree);
    std::string skippedKinds;
    for (const Verb& verb : kVerbs) {
        for (const Kind& kind : kKinds) {
            if (kind.convertOnly && verb.name != std::string("convert")) continue;
            for (bool force : {false, true}) {
                SCOPED_TRACE(std::string(verb.name) + ", " + kind.name + (force ? ", --force" : ""));
                TempDir temp;
                makeDirs(temp / "content");
                writeTree(temp / "content", kTree);
                const std::vector<std::string> parts = writeParts(temp.path(), "game", "iso", splitBytes(made.bytes, 64 * 2048));
                ASSERT_GE(parts.size(), 2u);
                const std::string output = temp / (kind.output ? kind.output : verb.output);
                const std::string skipped = kind.make(temp, output);
                if (!skipped.empty()) {
                    skippedKinds += std::string(skippedKinds.empty() ? "" : "; ") + kind.name + ": " + skipped;
                    continue;
                }
                const stdfs::file_type before = typeAt(output);

                std::vector<std::string> args = verb.args(temp, output);
                if (force) args.push_back("--force");
                CliResult r = runCliWith(args);
                const std::string expected = force ? kind.forcedToo : kind.refused;
                if (expected.empty()) {
                    EXPECT_EQ(r.code, 0) << r.err;
                    EXPECT_EQ(typeAt(output), stdfs::file_type::regular);
                    EXPECT_NE(readFile(output), "the user's file");
                } else {
                    EXPECT_EQ(r.code, 1);
                    EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
                    if (expected[0] == ' ') {
                        EXPECT_EQ(r.err, "diskorra-cli: " + output + expected + "\n");
                    }
                    EXPECT_EQ(typeAt(output), before) << "left as it was";
                    if (before == stdfs::file_type::regular && !kind.convertOnly) {
                        EXPECT_EQ(readFile(output), "the user's file");
                    }
                }
                EXPECT_TRUE(readFile(parts[0]) + readFile(parts[1]) == made.bytes.substr(0, 2 * 64 * 2048))
                    << "the input is untouched";
            }
        }
    }
    if (!skippedKinds.empty() && !HasFailure()) GTEST_SKIP() << "not tested here: " << skippedKinds;
}

// An image holding a member of its own name, read from the directory it is extracted into.
TEST(PosixOutputPaths, ExtractionAndGetNeverReplaceTheImageTheyRead) {
    const struct Case {
        const char* what;
        const char* member;                // the member of the image that lands on it
        std::vector<std::string> (*args)(const TempDir& temp);
    } cases[] = {
        {"extract into the image's directory", "game.iso",
         [](const TempDir& t) { return std::vector<std::string>{"extract", t / "game.iso", t.path()}; }},
        {"extract onto a hard link of the image", "copy.iso",
         [](const TempDir& t) { return std::vector<std::string>{"extract", t / "game.iso", t.path()}; }},
        {"get, forced, into the image's directory", "game.iso",
         [](const TempDir& t) { return std::vector<std::string>{"get", t / "game.iso", "game.iso", "-C", t.path(), "--force"}; }},
        {"extract a split set onto its second part", "game.2.iso",
         [](const TempDir& t) { return std::vector<std::string>{"extract", t / "game.1.iso", t.path()}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir temp;
        const MadeImage made = makeImage({fileNode("a.txt", "first"), fileNode(c.member, std::string(3000, 'm'))});
        std::vector<std::string> files;
        if (std::string(c.member) == "game.2.iso") {
            files = writeParts(temp.path(), "game", "iso", splitBytes(made.bytes, 64 * 2048));
        } else {
            made.writeTo(temp / "game.iso");
            files.push_back(temp / "game.iso");
            stdfs::create_hard_link(temp / "game.iso", temp / "copy.iso");
        }
        std::string before;
        for (const std::string& f : files) before += readFile(f);
        CliResult r = runCliWith(c.args(temp));
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(std::string("Cannot extract \"") + c.member + "\" into " + temp.path() +
                             ": it is the image being read"),
                  std::string::npos)
            << r.err;
        std::string after;
        for (const std::string& f : files) after += readFile(f);
        EXPECT_TRUE(after == before);
        for (const auto& e : stdfs::directory_iterator(temp.path()))
            EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
    }
}

} // namespace
} // namespace diskorra::test
