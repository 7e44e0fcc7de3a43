#pragma once
// The port record the links share (Modbus-RTU, Modbus TCP and the keypad
// bus): the chosen line settings (none matter for a TCP connection, whose
// device is HOST:PORT), the open port and the bytes of its last poll.

#include "serialport.h"

#include <QString>
#include <memory>

class basefun;

struct RtuPort
{
    // A path the system can open (PATH_MAX less room for the terminator):
    // ports are kept by their absolute path, and /dev/serial/by-id/ names
    // are long.
    static constexpr int MaxDeviceLength = 4095;
    static constexpr int ReadBufferSize = 512;

    QString device;
    int baud = 9600;
    quint8 dataBits = 8;
    quint8 stopBits = 1;
    char parity = 'N';
    // Never null; closed until the link connects.  Tests may put a scripted
    // port here before connecting.
    std::unique_ptr<SerialPort> serial = SerialPort::createSystemPort();

    // Bytes fetched by the last poll and not yet handed on.
    quint8 readBuffer[ReadBufferSize] = {};
    int readCount = 0;

    SerialSettings settings() const { return {baud, dataBits, stopBits, parity}; }
    bool isOpen() const { return serial->isOpen(); }

    // Restores the saved settings and closes, logging "SetCommState" or
    // "CloseHandle" on failure.  Pending bytes are dropped.
    void closePort(basefun &log);
};

// Opens the port (closing it first if open) and applies the record's
// settings, keeping the found ones for closePort.  Answers the step that
// failed; the port's errorString() says why.  The links report each step in
// their own words.
enum class PortStep { Done, Open, GetSettings, ApplySettings };
PortStep rtu_open(RtuPort &port, basefun &log);

// One poll of the port: 1 when bytes are ready in the port's read buffer, 0
// when none arrived within waitMs, -1 on a port fault.  Bytes left from an
// earlier poll are handed on first.
int rtu_select(RtuPort &port, int maximum, int waitMs);
// Moves up to `maximum` bytes of the read buffer to `dest`; returns the count.
int rtu_take(RtuPort &port, quint8 *dest, int maximum);
