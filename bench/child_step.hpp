// Timing a benchmark step in a child process, so that its wall time and its
// peak resident memory are its own and not the benchmark's: a function of
// the benchmark, or a program (the command-line tool, cp, cat) run as a user would.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

struct Measured {
    double seconds = 0;
    double cpuSeconds = 0; // user and system time: moves far less than wall time when the machine is busy
    double peakMiB = 0;
};

// Runs step in a child process; throws when the child does not exit with 0.
inline Measured inChild(const std::string& what, const std::function<int()>& step) {
    using Clock = std::chrono::steady_clock;
    std::fflush(nullptr);
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int rc = 1;
        try {
            rc = step();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", what.c_str(), e.what());
        }
        std::fflush(nullptr);
        ::_exit(rc);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("wait4 failed");
    Measured m;
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    m.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    m.peakMiB = double(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB on Linux
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(what + " failed");
    return m;
}

// Runs args[0] (found on the PATH when it has no '/') with its standard
// output into stdoutPath when one is given, and that file flushed to the disk
// after the program when flush is set (as the tool flushes the images it writes).
inline Measured runProgram(const std::vector<std::string>& args, const std::string& stdoutPath = {}, bool flush = false) {
    std::string what = args[0];
    for (std::size_t i = 1; i < args.size() && i < 3; ++i) what += " " + args[i];
    return inChild(what, [&] {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int fd = -1;
        if (!stdoutPath.empty()) {
            fd = ::open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) return 126;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (fd >= 0 && ::dup2(fd, 1) < 0) ::_exit(126);
            ::execvp(argv[0], argv.data());
            std::perror(argv[0]);
            ::_exit(127);
        }
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
        const bool flushed = !flush || fd < 0 || ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        return flushed ? 0 : 1;
    });
}

// Whether name is a program on the PATH.
inline bool onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (std::size_t at = 0; at <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', at), dirs.size());
        const std::string candidate = dirs.substr(at, end - at) + "/" + name;
        if (end > at && ::access(candidate.c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

// The diskorra-cli to measure: DISKORRA_CLI, else the one built beside the benchmarks.
inline std::string defaultCli(const char* argv0) {
    if (const char* env = std::getenv("DISKORRA_CLI")) return env;
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) self = argv0;
    return (self.parent_path().parent_path() / "src/cli/diskorra-cli").string();
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Extracted files are read-only; write access is given back so that the tree can be removed.
inline void removeTree(const std::string& dir) {
    namespace stdfs = std::filesystem;
    std::error_code ec;
    for (auto it = stdfs::recursive_directory_iterator(dir, ec); !ec && it != stdfs::recursive_directory_iterator();
         it.increment(ec))
        stdfs::permissions(it->path(), stdfs::perms::owner_all, stdfs::perm_options::add, ec);
    stdfs::remove_all(dir, ec);
}

} // namespace bench
