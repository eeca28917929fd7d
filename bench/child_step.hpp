// Timing a benchmark step in a child process, so that its wall time and its
// peak resident memory are its own and not the benchmark's.
#pragma once

#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

struct Measured {
    double seconds = 0;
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
    m.peakMiB = double(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB on Linux
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(what + " failed");
    return m;
}

} // namespace bench
