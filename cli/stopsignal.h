#pragma once
// SIGINT and SIGTERM while a command writes to the drive or a file: the
// handler only notes the signal; the command finishes the step in hand,
// then stops and says what it did (exit 128 + the signal).

namespace StopSignal {

// From now on SIGINT and SIGTERM are noted instead of ending the program.
void install();
// The signal noted, or 0.
int pending();
// "SIGINT" or "SIGTERM".
const char *name(int signal);

} // namespace StopSignal
