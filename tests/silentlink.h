#pragma once
// An open Modbus-RTU link on a terminal nobody answers, for windows that
// refuse to start without one while the test hands them its own rows.

#include "comdis.h"
#include "ptypair.h"

class SilentLink
{
public:
    explicit SilentLink(ComDis &dis)
        : m_dis(dis)
    {
    }

    // The port goes with the terminal: a link left open on a terminal that
    // is gone would keep its lock on the name the system hands out next.
    ~SilentLink()
    {
        m_dis.Shutdown();
    }

    bool open()
    {
        return m_dis.SetProtocal(m_line.slaveName().toLocal8Bit(), 115200, 'N', 8, 1, 5, ComDis::ModbusRtuProtocol, 5);
    }
    const PtyPair &line() const { return m_line; }

private:
    ComDis &m_dis;
    PtyPair m_line;
};
