#pragma once
// A captured frame in words, for the communication monitor: station,
// function, address, count and values of a Modbus-RTU frame or the exception
// it carries; the number on a keypad display frame; the drive's meaning of a
// CAN frame.  A frame that is short, long or fails its check says so instead
// of being read against the wrong layout.  Pure functions of the frame.

#include "framelog.h"

#include <QString>

namespace framedecode {

// "01 03 80 00 00 02 ED CB"
QString hexBytes(const CapturedFrame &frame);
// "TX" or "RX".
QString directionText(const CapturedFrame &frame);
QString linkText(const CapturedFrame &frame);
// The decoded line.
QString describe(const CapturedFrame &frame);

// A parameter's code as the parameter window shows it ("03:07") when the
// register address is on the drive's parameter map; empty otherwise.
QString parameterCode(int address);

} // namespace framedecode
