#pragma once
// libmodbus as a second master on the simulated drive's link (RTU on a
// terminal, or TCP): reads and writes what the drive holds past the
// program's own link, which must be idle meanwhile.

#include "freeport.h"
#include "registermap.h"

#include <QVector>
#include <arpa/inet.h>
#include <modbus.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

inline int parameterAddress(int group, int index)
{
    return regmap::parameterAddress(group, index);
}

// Runs `work` on a connected libmodbus master for `station` (3 s to answer)
// and frees it; false when it could not connect or `work` said so.
template<typename Work>
bool withModbusPeer(modbus_t *mb, int station, Work work)
{
    if (!mb)
        return false;
    bool ok = modbus_connect(mb) == 0;
    if (ok) {
        modbus_set_slave(mb, station);
        modbus_set_response_timeout(mb, 3, 0);
        ok = work(mb);
        modbus_close(mb);
    }
    modbus_free(mb);
    return ok;
}

// `count` 32-bit values (register pairs, high word first; at most 62) read
// in one request from `address`; empty when libmodbus got no good answer.
inline QVector<qint32> readPeerValues(modbus_t *mb, int station, int address, int count)
{
    QVector<qint32> values;
    withModbusPeer(mb, station, [&](modbus_t *m) {
        QVector<quint16> regs(2 * count);
        if (modbus_read_registers(m, address, regs.size(), regs.data()) != regs.size())
            return false;
        for (int k = 0; k < count; ++k)
            values << qint32((quint32(regs.at(2 * k)) << 16) | regs.at(2 * k + 1));
        return true;
    });
    return values;
}

// One 32-bit value (a register pair, high word first) written to `address`.
inline bool writePeerValue(modbus_t *mb, int station, int address, qint32 value)
{
    return withModbusPeer(mb, station, [&](modbus_t *m) {
        const quint16 regs[2] = {quint16(quint32(value) >> 16), quint16(quint32(value) & 0xFFFF)};
        return modbus_write_registers(m, address, 2, regs) == 2;
    });
}

// Station 5 on the terminal `link` at 19200 8N1.
inline QVector<qint32> readDriveValues(const char *link, int address, int count)
{
    return readPeerValues(modbus_new_rtu(link, 19200, 'N', 8, 1), 5, address, count);
}

inline bool writeDriveValue(const char *link, int address, qint32 value)
{
    return writePeerValue(modbus_new_rtu(link, 19200, 'N', 8, 1), 5, address, value);
}
