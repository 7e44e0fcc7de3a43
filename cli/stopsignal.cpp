/*
 * install makes SIGINT and SIGTERM only store the signal number in a sig_atomic_t. Commands poll
 * pending() between steps, and name() gives a text for messages.
 */
#include "stopsignal.h"

#include <csignal>

namespace StopSignal {

namespace {

volatile std::sig_atomic_t g_signal = 0;

extern "C" void note(int signal)
{
    g_signal = signal;
}

} // namespace

void install()
{
    struct sigaction action {};
    action.sa_handler = note;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls interrupted by these signals resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int pending()
{
    return g_signal;
}

const char *name(int signal)
{
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
}

} // namespace StopSignal
