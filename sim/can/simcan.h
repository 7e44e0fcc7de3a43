#pragma once
// Entry points of the simulated adapter library beyond the fourteen of the
// adapter: they let a test steer the simulated drive and look at what it got.
// Found at run time like the others, through the library the program loaded.

#include "controlcan.h"

extern "C" {

// The drive answers read requests (command 0x10, 4 data bytes) with the
// value, and write requests (command 0x41, value in data bytes 4-7, low
// byte first) by storing the value and acknowledging with 0x41.
//
// The drive's answer to the next read request; after that one it answers
// normally again.
uint32_t SimCan_NextReplyError(uint32_t code);   // error report 0x90 with this code
uint32_t SimCan_NextReplyWriteAck(void);         // write acknowledgement 0x41
uint32_t SimCan_NextReplyOther(uint32_t group, uint32_t index);   // a read reply for that parameter
uint32_t SimCan_NextReplyNone(void);             // silence

// The adapter calls named by these bits fail until changed.
enum SimCanFailure : uint32_t {
    SimCanFailOpen = 1,
    SimCanFailInit = 2,
    SimCanFailStart = 4,
    SimCanFailTransmit = 8,
};
uint32_t SimCan_SetFailures(uint32_t failures);
// The error code VCI_ReadErrInfo reports from now on (0: none).
uint32_t SimCan_SetErrorInfo(uint32_t code);
// What the drive holds for a parameter now (its default, or what was
// written since the adapter was opened); 0 when it does not hold it.
uint32_t SimCan_ParameterValue(uint32_t group, uint32_t index, uint32_t *value);

// While on, VCI_Transmit returns only once the host has taken the drive's
// reply and come back to receive again (waiting 1 s at most): the worst case
// of a sender that loses the processor right after sending.
uint32_t SimCan_HoldTransmit(uint32_t on);

// While not 0, every VCI_Receive takes this many milliseconds whatever wait
// it is given, and returns nothing, even when the adapter is closed under
// it: a library whose receive blocks.
uint32_t SimCan_StallReceive(uint32_t ms);
// How often VCI_CloseDevice was called while a VCI_Receive was running.
uint32_t SimCan_ClosesDuringReceive(void);

// Normal answers, no failures, no hold, no stall, counters at zero; an open
// adapter stays open.
uint32_t SimCan_Reset(void);

uint32_t SimCan_IsOpen(void);
// Frames the host sent to the drive, and frames handed back by VCI_Receive.
uint32_t SimCan_FramesReceived(void);
uint32_t SimCan_FramesDelivered(void);
// The last frame the host sent; 0 when there was none.
uint32_t SimCan_LastFrame(VCI_CAN_OBJ *frame);
// The configuration of the last successful VCI_InitCAN; 0 when there was none.
uint32_t SimCan_InitConfig(VCI_INIT_CONFIG *config);
// How often an entry point was called, by its name ("VCI_ReadErrInfo").
uint32_t SimCan_CallCount(const char *function);

} // extern "C"

// Codes of the simulated drive's own error reports.
constexpr uint8_t SimCanUnknownCommand = 1;
constexpr uint8_t SimCanNoSuchParameter = 2;
