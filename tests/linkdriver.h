#pragma once
// Drives CModbus the way the serial worker does: one poll_reply per cycle.
// Limits are the link's own time-out counts, never wall-clock races.

#include "cmodbus.h"

#include <QThread>

// Polls until the transaction ends (anything but "not yet"); counts calls.
inline int finishTransaction(CModbus &link, ModbusCtx *ctx, int cycleMs = 2, int *calls = nullptr)
{
    int result = modbus::ReplyIncomplete;
    int n = 0;
    // The link ends every transaction with -4 at the latest; the bound only
    // guards the test against a link that never does.
    while (result == modbus::ReplyIncomplete && n < 100000) {
        result = link.poll_reply(ctx);
        ++n;
        if (result == modbus::ReplyIncomplete)
            QThread::msleep(cycleMs);
    }
    if (calls)
        *calls = n;
    return result;
}

// Polls until at least `bytes` of the reply are in, or the transaction ends.
inline int pollUntilReceived(CModbus &link, ModbusCtx *ctx, int bytes)
{
    int result = modbus::ReplyIncomplete;
    for (int n = 0; n < 100000 && result == modbus::ReplyIncomplete && link.received() < bytes; ++n) {
        result = link.poll_reply(ctx);
        if (result == modbus::ReplyIncomplete && link.received() < bytes)
            QThread::msleep(2);
    }
    return result;
}
