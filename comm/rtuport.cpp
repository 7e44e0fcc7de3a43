/*
 * Keeps the shared port record's port and read buffer in step: rtu_open closes any open port, then
 * opens, saves the found settings and applies the record's own, answering the first step that
 * failed. closePort restores those saved settings before closing. rtu_select fills the buffer with
 * one poll, and rtu_take drains it from the front.
 */
#include "rtuport.h"

#include "basefun.h"

#include <algorithm>
#include <cstring>

void RtuPort::closePort(basefun &log)
{
    // Cleared even when the port is already closed, so stale bytes never outlive a close.
    readCount = 0;
    if (!serial->isOpen())
        return;
    if (!serial->restoreSettings())
        log.WriteSysRecord(QStringLiteral("SetCommState"));
    if (!serial->close())
        log.WriteSysRecord(QStringLiteral("CloseHandle"));
}

PortStep rtu_open(RtuPort &port, basefun &log)
{
    port.closePort(log);
    SerialPort &serial = *port.serial;
    if (!serial.open(port.device))
        return PortStep::Open;
    if (!serial.saveSettings())
        return PortStep::GetSettings;
    if (!serial.applySettings(port.settings()))
        return PortStep::ApplySettings;
    return PortStep::Done;
}

int rtu_select(RtuPort &port, int maximum, int waitMs)
{
    if (port.readCount > 0)
        return 1;
    const int n = port.serial->read(port.readBuffer, std::min(maximum, int(RtuPort::ReadBufferSize)), waitMs);
    if (n < 0)
        return -1;
    port.readCount = n;
    return n > 0 ? 1 : 0;
}

int rtu_take(RtuPort &port, quint8 *dest, int maximum)
{
    const int n = std::max(0, std::min(maximum, port.readCount));
    std::memcpy(dest, port.readBuffer, size_t(n));
    port.readCount -= n;
    // Shifts what is left to the front: with 10 bytes held and 4 taken, bytes 4..9 become 0..5 and
    // readCount is 6.
    std::memmove(port.readBuffer, port.readBuffer + n, size_t(port.readCount));
    return n;
}
