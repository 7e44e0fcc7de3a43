#pragma once
// The one object through which every window talks to the drive.  It knows
// which protocol is in use, owns the serial worker and the CAN worker, maps a
// parameter's group and index onto the drive's registers, and routes each
// request.  It never waits: a request only starts a transaction; windows then
// poll the worker's flags.

#include "autocan.h"
#include "basefun.h"
#include "comthread.h"

#include <QByteArray>

class ComDis : public basefun
{
public:
    enum Protocol { CanProtocol = 1, ModbusRtuProtocol = 2, KeyBusProtocol = 4 };
    static constexpr int TableValues = 24; // 12 X, then 12 Y

    ComDis();
    ComDis(const ComDis &) = delete;
    ComDis &operator=(const ComDis &) = delete;

    bool SetProtocal(const QByteArray &device, int baud, char parity, int dataBits, int stopBits, int slave,
                     int protocol, int reserved);
    void OpenCan();

    bool ReadPara(quint8 group, quint8 index, quint32 *dest, int count);
    bool WritePara(quint8 group, quint8 index, quint32 value);
    bool DownloadTable(const qint32 *values, int count);

    bool IsIdle() const { return m_serial.IsIdle(); }
    bool IsCommOk() const { return m_serial.IsCommOk(); }
    bool IsErrorFrame() const { return m_serial.IsErrorFrame(); }
    void ClearErrorFrame() { m_serial.ClearErrorFrame(); }
    // The drive's exception code for the last refused request, 0 when none.
    int LastException() const { return m_serial.LastException(); }
    // A Modbus exception code in words with its number: "illegal data address (02)".
    static QString ExceptionText(int code);
    bool StartScope(int mode);
    bool StopScope() { return m_serial.StopScope(); }
    int GetLoopCount() const { return m_serial.GetLoopCount(); }

    // The drive's register of the X/Y table, from the series catalogue
    // ("[TableAddr]"); -1 when the series has none.
    void SetTableAddress(int address) { m_tableAddress = address; }
    int tableAddress() const { return m_tableAddress; }

    int protocol() const { return m_protocol; }
    // The scope window reaches the serial worker's scope operations directly.
    ComThread &serialWorker() { return m_serial; }
    AutoCan &canWorker() { return m_can; }

private:
    int m_protocol = ModbusRtuProtocol;
    ComThread m_serial;
    AutoCan m_can;
    int m_tableAddress = -1;
};
