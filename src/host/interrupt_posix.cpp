// The interrupt flag on POSIX: a lock-free atomic set from the signal handler.
#include "host/interrupt.hpp"

#include <atomic>
#include <csignal>

namespace diskorra::host {
namespace {

std::atomic<bool> requested{false};
std::atomic<int> seen{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "set from a signal handler");

// The first signal asks the operation to stop; the second (timeout sends
// SIGTERM to the program and then to its process group) waits for the
// cleanup; the third meets the default action and ends the program at once.
void onSignal(int signal) {
    requested.store(true);
    if (seen.fetch_add(1) + 1 < kSignalsToEndAtOnce) return;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal); // delivered as this handler returns
}

} // namespace

void installInterruptHandlers() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t signals;
    sigemptyset(&signals);
    for (int sig : {SIGINT, SIGTERM}) {
        ::sigaction(sig, &action, nullptr);
        sigaddset(&signals, sig);
    }
    ::sigprocmask(SIG_UNBLOCK, &signals, nullptr);
}

bool interruptRequested() { return requested.load(); }

} // namespace diskorra::host
