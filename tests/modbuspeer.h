#pragma once
// libmodbus as a second master on the simulated drive's link: reads what the
// drive holds past the program's own link, which must be idle meanwhile.

#include <QVector>
#include <modbus.h>

// Parameter `index` of `group` is the register pair at this address.
inline int parameterAddress(int group, int index) { return 0x8000 + group * 0x100 + index; }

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

// Writes one 32-bit value (a register pair, high word first) to `address` of
// station 5 on `link`; false when libmodbus got no good answer.
inline bool writeDriveValue(const char *link, int address, qint32 value)
{
    modbus_t *mb = modbus_new_rtu(link, 19200, 'N', 8, 1);
    bool ok = mb && modbus_connect(mb) == 0;
    if (ok) {
        modbus_set_slave(mb, 5);
        modbus_set_response_timeout(mb, 3, 0);
        const quint16 regs[2] = {quint16(quint32(value) >> 16), quint16(quint32(value) & 0xFFFF)};
        ok = modbus_write_registers(mb, address, 2, regs) == 2;
        modbus_close(mb);
    }
    if (mb)
        modbus_free(mb);
    return ok;
}
