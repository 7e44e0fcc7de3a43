#pragma once
// An open Modbus-RTU link on a terminal nobody answers, for windows that
// refuse to start without one while the test hands them its own rows.

#include "comdis.h"
#include "globals.h"
#include "ptypair.h"

class SilentLink
{
public:
    bool open()
    {
        return pComDis->SetProtocal(m_line.slaveName().toLocal8Bit(), 115200, 'N', 8, 1, 5, ComDis::ModbusRtuProtocol, 5);
    }
    const PtyPair &line() const { return m_line; }

private:
    PtyPair m_line;
};
