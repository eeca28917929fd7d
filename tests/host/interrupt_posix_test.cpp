// The interrupt flag on POSIX: what a first, second and third SIGINT or
// SIGTERM do to a process that installed the handlers.
#include "host/interrupt.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace diskorra::test {
namespace {

// timeout sends SIGTERM to the program and then to its process group: the
// second signal must let the cleanup finish; only a third ends it at once.
TEST(PosixInterrupt, ASecondSignalWaitsForTheCleanupAndAThirdEndsTheProgram) {
    for (int signal : {SIGINT, SIGTERM}) {
        for (int signals = 1; signals <= 3; ++signals) {
            SCOPED_TRACE(std::to_string(signals) + (signal == SIGINT ? " SIGINT" : " SIGTERM"));
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                host::installInterruptHandlers();
                for (int i = 0; i < signals; ++i) ::raise(signal); // each handled before raise returns
                ::_exit(host::interruptRequested() ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            if (signals < 3) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
            } else {
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
            }
        }
    }
}

} // namespace
} // namespace diskorra::test
