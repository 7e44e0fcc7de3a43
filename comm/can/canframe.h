#pragma once
// The drive's CAN frames as data: what a received frame says, decided from
// the frame alone, so the rules are tested and fuzzed without an adapter or
// a thread.

#include "controlcan.h"

#include <QtGlobal>

namespace canframe {

// Extended data frames of the drive carry this in the low half of their
// identifier; everything else on the bus is someone else's traffic.
constexpr quint32 DriveReplyId = 0x1103;

constexpr quint8 ReadCommand = 0x10;
constexpr quint8 WriteCommand = 0x41;
constexpr quint8 ErrorReport = 0x90;
constexpr quint8 WriteAck = 0x41;

enum class Kind { None, ReadReply, ErrorReport, WriteAck };

struct Reply
{
    Kind kind = Kind::None;
    quint8 index = 0; // of the parameter a read reply or an acknowledgement is for
    quint8 group = 0;
    quint32 value = 0; // a read reply's value
    quint8 code = 0;   // an error report's code
};

// What the drive says with `frame`; Kind::None for a frame that is not the
// drive's or is too short for what its first byte announces (bytes past the
// data length are whatever the adapter left there).
Reply decode(const VCI_CAN_OBJ &frame);

// Whether a read reply or an acknowledgement is for the parameter of the
// request whose data bytes 0-3 are `request` (byte 0 lowest).
bool answers(const Reply &reply, quint32 request);

} // namespace canframe
