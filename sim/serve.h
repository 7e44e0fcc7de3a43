#pragma once
// drivesim's serve loops, one for each way a drive is reached.  Each runs
// until a stop signal and returns the program's exit code.  A new way of
// reaching the drives (another bus) is one more function here, in a file
// of its own, chosen in main.cpp.

#include "line.h"
#include "options.h"

namespace sim {

// Modbus RTU on a pseudo-terminal: every station of the line on one
// half-duplex line.
int serveTerminal(Line &line, const Options &o);
// Modbus TCP on 127.0.0.1: the stations as unit identifiers.
int serveTcp(Line &line, const Options &o);
// The keypad bus on a pseudo-terminal: one drive sends its display frames.
int serveKeypad(const Options &o);

} // namespace sim
