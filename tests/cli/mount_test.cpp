// mount: where FUSE can be used, the real program mounting images of each kind.
#include "cli_run.hpp"
#include "support/image_kinds.hpp"
#include "support/mount_fixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#ifdef DISKORRA_TEST_FUSE
#include <chrono>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#endif

namespace diskorra::test {
namespace {

#ifdef DISKORRA_TEST_FUSE

TEST(Mount, ACorruptImageFailsBeforeMountingAsListDoes) {
    TempDir temp;
    MadeImage made = makeImage(mountTree());
    made.putU32(made.field("Media/large.bin", 4), 0x00FFFFFF);
    made.writeTo(temp / "bad.iso");
    CliResult list = runCliWith({"list", temp / "bad.iso"});
    CliResult mount = runCliWith({"mount", temp / "bad.iso", temp.path()});
    EXPECT_EQ(mount.code, 1);
    EXPECT_EQ(mount.err, list.err);
}

// Why FUSE mounts cannot be tested here, or "" when they can.
std::string fuseUnusable() {
    if (::geteuid() != 0) return "not root";
    int fd = ::open("/dev/fuse", O_RDWR);
    if (fd < 0) return "/dev/fuse cannot be opened";
    ::close(fd);
    if (::access("/usr/bin/fusermount3", X_OK) != 0 && ::access("/bin/fusermount3", X_OK) != 0) return "no fusermount3";
    return "";
}

bool isMountPoint(const std::string& dir) {
    struct stat at{}, parent{};
    return ::stat(dir.c_str(), &at) == 0 && ::stat((dir + "/..").c_str(), &parent) == 0 && at.st_dev != parent.st_dev;
}

// Waits for the mount to come or go; the program's own start-up is all it waits on.
bool waitForMount(const std::string& dir, bool mounted, pid_t program = 0) {
    for (int i = 0; i < 600; ++i) {
        if (isMountPoint(dir) == mounted) return true;
        if (program > 0 && ::waitpid(program, nullptr, WNOHANG) == program) return false; // it ended instead
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

pid_t startProgram(const std::vector<std::string>& args) {
    pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        std::string program = DISKORRA_CLI_PROGRAM;
        argv.push_back(program.data());
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

int waitExit(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Mount, ShowsTheTreeOfEveryKindReadOnly) {
    if (std::string why = fuseUnusable(); !why.empty()) GTEST_SKIP() << "FUSE mounts cannot be tested: " << why;
    const std::uint64_t fileTime = 116'444'736'000'000'000 + 1'078'144'205ull * 10'000'000; // 2004-03-01T12:30:05Z
    MadeImage made = makeImage(mountTree(), Layout::Chain, fileTime);
    for (const ImageKind& kind : imageKinds()) {
        TempDir temp;
        const std::string image = kind.write(made, temp.path());
        const std::string dir = temp / "mnt";
        std::filesystem::create_directory(dir);
        pid_t pid = startProgram({"mount", "-f", image, dir});
        ASSERT_TRUE(waitForMount(dir, true, pid)) << kind.name;

        // The tree as extracted: names in UTF-8, contents byte for byte.
        // The tree as extracted: names in UTF-8 (readTree gives them back in the image's form), contents byte for byte.
        EXPECT_EQ(readTree(dir), normalised(mountTree()))
            << kind.name;
        // A read at an odd offset inside the large file.
        int fd = ::open((dir + "/Media/large.bin").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0) << kind.name;
        std::string got(4099, '\0');
        EXPECT_EQ(::pread(fd, got.data(), got.size(), 1'234'567), ssize_t(got.size())) << kind.name;
        EXPECT_EQ(got, mountLargeData().substr(1'234'567, 4099)) << kind.name;
        ::close(fd);
        struct stat st{};
        ASSERT_EQ(::stat((dir + "/Media/large.bin").c_str(), &st), 0);
        EXPECT_EQ(st.st_size, off_t(mountLargeData().size()));
        EXPECT_EQ(st.st_mtime, 1'078'144'205);
        EXPECT_EQ(::open((dir + "/zero.dat").c_str(), O_WRONLY), -1);
        EXPECT_EQ(::mkdir((dir + "/new").c_str(), 0755), -1);

        EXPECT_EQ(std::system(("fusermount3 -u '" + dir + "'").c_str()), 0) << kind.name;
        EXPECT_EQ(waitExit(pid), 0) << kind.name;
        EXPECT_FALSE(isMountPoint(dir)) << kind.name;
    }
}

TEST(Mount, DetachesOnceMountedAndStopsOnInterrupt) {
    if (std::string why = fuseUnusable(); !why.empty()) GTEST_SKIP() << "FUSE mounts cannot be tested: " << why;
    TempDir temp;
    makeImage(mountTree()).writeTo(temp / "g.iso");
    const std::string dir = temp / "mnt";
    std::filesystem::create_directory(dir);

    // Without -f the program returns once the mount is there.
    EXPECT_EQ(waitExit(startProgram({"mount", temp / "g.iso", dir})), 0);
    EXPECT_TRUE(isMountPoint(dir));
    EXPECT_EQ(readFile(dir + "/Media/readme.txt"), "hello");
    // Mount to look, then read: the image the mount serves is open to other readers.
    const CliResult check = runCliWith({"verify", temp / "g.iso"});
    EXPECT_EQ(check.code, 0) << check.err;
    EXPECT_EQ(std::system(("fusermount3 -u '" + dir + "'").c_str()), 0);
    EXPECT_TRUE(waitForMount(dir, false));

    // In the foreground, an interrupt unmounts.
    pid_t pid = startProgram({"mount", "-f", temp / "g.iso", dir});
    ASSERT_TRUE(waitForMount(dir, true, pid));
    ::kill(pid, SIGINT);
    EXPECT_EQ(waitExit(pid), 0);
    EXPECT_FALSE(isMountPoint(dir));
}

// Whether the kernel lists dir as mounted; a mount whose server is gone
// ("Transport endpoint is not connected") is listed but cannot be stat'ed.
bool listedAsMounted(const std::string& dir) {
    const std::string table = readFile("/proc/self/mounts");
    return table.find(" " + dir + " ") != std::string::npos;
}

// The background program serving image: the process whose command line names it.
pid_t servingProcess(const std::string& image) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string cmdline;
        try {
            cmdline = readFile(entry.path().string() + "/cmdline");
        } catch (...) {
            continue; // gone meanwhile
        }
        if (cmdline.find(std::string("mount") + '\0' + image + '\0') != std::string::npos) return pid_t(std::stoi(name));
    }
    return 0;
}

// In the background the program's working directory becomes "/": a relative
// DIR must still name the mount when a signal takes it down.
TEST(Mount, ARelativeDirIsUnmountedWhenTheBackgroundProgramIsStopped) {
    if (std::string why = fuseUnusable(); !why.empty()) GTEST_SKIP() << "FUSE mounts cannot be tested: " << why;
    TempDir temp;
    makeImage(mountTree()).writeTo(temp / "rel.iso");
    const std::string dir = temp / "mnt";
    std::filesystem::create_directory(dir);
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(temp.path().c_str()) != 0) ::_exit(126);
        std::string program = DISKORRA_CLI_PROGRAM;
        std::string image = temp / "rel.iso";
        char mountVerb[] = "mount", relative[] = "mnt";
        char* argv[] = {program.data(), mountVerb, image.data(), relative, nullptr};
        ::execv(program.c_str(), argv);
        ::_exit(127);
    }
    ASSERT_EQ(waitExit(pid), 0);
    ASSERT_TRUE(listedAsMounted(dir));
    const pid_t server = servingProcess(temp / "rel.iso");
    ASSERT_GT(server, 0);
    ::kill(server, SIGTERM);
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        gone = !listedAsMounted(dir);
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(gone) << "the mount is left behind";
    if (listedAsMounted(dir)) {
        EXPECT_EQ(std::system(("fusermount3 -u -z '" + dir + "'").c_str()), 0);
    }
}

#else

TEST(Mount, SaysItIsNotBuiltIn) {
    TempDir temp;
    CliResult r = runCliWith({"mount", temp / "g.iso", temp.path()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("not built in"), std::string::npos) << r.err;
}

#endif

} // namespace
} // namespace diskorra::test
