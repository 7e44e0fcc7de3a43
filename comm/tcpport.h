#pragma once
// Modbus TCP under the link, behind the serial port interface: the link
// hands it the frames it would send on a serial line (station, PDU, CRC) and
// reads back frames of the same shape, so request pairing, write echoes,
// scope sequences and re-sends serve both transports unchanged.
//
// On the way out the CRC is dropped and the MBAP header put in front, with a
// new transaction identifier for every frame written (a re-send too).  On the
// way in the byte stream is cut into ADUs by their length field; an ADU whose
// transaction identifier is not the last one sent is the answer to an earlier
// try and is dropped (counted in staleAnswers), the others become unit + PDU
// followed by a CRC computed here, which TCP's own checks stand in for.
// Bytes that are no MBAP header (a protocol identifier other than 0, a length
// no Modbus ADU has) mean the other end is no Modbus TCP server: the
// connection is closed as a port fault, and lineFault() keeps the reason
// until an answer comes.
//
// The device name is HOST:PORT (PORT defaults to 502; [v6-address]:PORT).
// open() connects, waiting at most connectTimeoutMs; a refused or dropped
// connection is a port fault with its cause, and the link opens it again.

#include "serialport.h"

#include <QByteArray>

class TcpPort : public SerialPort
{
public:
    static constexpr int DefaultPort = 502;
    static constexpr int MbapLength = 7; // transaction, protocol, length, unit
    // A Modbus PDU is at most 253 bytes; the length field counts the unit too.
    static constexpr int MaxAduBody = 254;
    static constexpr int DefaultConnectTimeoutMs = 2000;

    TcpPort() = default;
    ~TcpPort() override;
    TcpPort(const TcpPort &) = delete;
    TcpPort &operator=(const TcpPort &) = delete;

    // "host", "host:port", "[::1]:port": false for anything else (an empty
    // host, a port outside 1..65535).
    static bool splitAddress(const QString &address, QString *host, int *port);

    bool open(const QString &device) override;
    // A connection has no line settings: these succeed without effect.
    bool saveSettings() override { return isOpen(); }
    bool applySettings(const SerialSettings &) override { return isOpen(); }
    bool restoreSettings() override { return true; }
    int read(quint8 *buffer, int maximum, int waitMs) override;
    int write(const quint8 *data, int length) override;
    void discardInput() override;
    bool close() override;
    bool isOpen() const override { return m_fd >= 0; }
    QString lineFault() const override { return m_fault; }

    void setConnectTimeoutMs(int ms) { m_connectTimeoutMs = ms; }
    quint16 lastTransaction() const { return m_transaction; }
    quint64 staleAnswers() const { return m_staleAnswers; }

private:
    bool connectTo(const QString &host, int port);
    // Cuts complete ADUs off m_in into m_out; false on bytes no Modbus TCP
    // server sends.
    bool takeAdus();
    void fault(int code, const QString &text);

    int m_fd = -1;
    int m_connectTimeoutMs = DefaultConnectTimeoutMs;
    quint16 m_transaction = 0;
    QByteArray m_in;  // received, not yet a whole ADU
    QByteArray m_out; // answers as serial frames, not yet read
    QString m_fault;
    quint64 m_staleAnswers = 0;
};
