#pragma once
// A Modbus-RTU frame from its body: the CRC appended, low byte first.

#include "modbusframe.h"

#include <QByteArray>

inline QByteArray withCrc(const QByteArray &body)
{
    QByteArray frame = body + QByteArray(2, '\0');
    modbus::appendCrc(reinterpret_cast<quint8 *>(frame.data()), body.size());
    return frame;
}
