// The interrupt flag on POSIX: a lock-free atomic set from the signal handler.
#include "cli/interrupt.hpp"

#include <atomic>
#include <csignal>

namespace diskorra::cli {
namespace {

std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void onSignal(int) { requested.store(true); }

} // namespace

void installInterruptHandlers() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND; // the second signal meets the default action
    sigset_t signals;
    sigemptyset(&signals);
    for (int sig : {SIGINT, SIGTERM}) {
        ::sigaction(sig, &action, nullptr);
        sigaddset(&signals, sig);
    }
    ::sigprocmask(SIG_UNBLOCK, &signals, nullptr);
}

bool interruptRequested() { return requested.load(); }

} // namespace diskorra::cli
