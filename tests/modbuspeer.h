#pragma once
// libmodbus as a second master on the simulated drive's link: reads what the
// drive holds past the program's own link, which must be idle meanwhile.

#include <QVector>
#include <modbus.h>

// `count` 32-bit values (register pairs, high word first; at most 62) read
// in one request from `address` of station 5 on `link`; empty when libmodbus
// got no good answer.
inline QVector<qint32> readDriveValues(const char *link, int address, int count)
{
    modbus_t *mb = modbus_new_rtu(link, 19200, 'N', 8, 1);
    if (!mb)
        return {};
    QVector<qint32> values;
    if (modbus_connect(mb) == 0) {
        modbus_set_slave(mb, 5);
        modbus_set_response_timeout(mb, 3, 0);
        QVector<quint16> regs(2 * count);
        if (modbus_read_registers(mb, address, regs.size(), regs.data()) == regs.size()) {
            for (int k = 0; k < count; ++k)
                values << qint32((quint32(regs.at(2 * k)) << 16) | regs.at(2 * k + 1));
        }
        modbus_close(mb);
    }
    modbus_free(mb);
    return values;
}
