#pragma once
// How a Modbus request travels and how its answer comes back, one transport
// per medium in the manner of libmodbus' backends.  The link builds the
// station (unit) byte and the PDU and decides from the answer's bytes whether
// it is complete and valid; the transport frames what goes out and takes
// apart what comes in:
//
//   RTU  station + PDU + CRC on a serial line.  Frames are told apart by
//        3.5 characters of silence, so the line has a wire time, and the
//        link waits for a quiet line before it trusts the next answer.
//   TCP  MBAP header (transaction identifier, protocol identifier 0,
//        length, unit) + PDU, no CRC: TCP checks its own bytes.  Each
//        request carries a new transaction identifier (a re-send too), and
//        only an answer that carries it is handed on; another is the answer
//        to an earlier try and is dropped.  Bytes that are no MBAP header
//        mean the other end is no Modbus TCP server: the connection is
//        closed as a port fault and lineFault() keeps the reason until an
//        answer comes.  A connection is made by its owner, not by the link.
//
// The frames go to the communication monitor as the wire carries them.

#include "framelog.h"
#include "rtuport.h"

#include <QByteArray>
#include <QString>
#include <memory>

class ModbusTransport
{
public:
    enum Kind { Rtu, Tcp };

    virtual ~ModbusTransport() = default;
    virtual Kind kind() const = 0;
    // Bytes after the PDU that check an answer: the CRC, or none.
    virtual int checkLength() const = 0;
    // Frames are timed on a serial line: they have a wire time, and an
    // answer's place is kept by silence, not by an identifier.
    virtual bool timedLine() const = 0;
    // The port is a connection the link's owner makes (and makes again
    // after it was lost), on its worker, never under the link's lock; the
    // link itself only opens a device.
    virtual bool connects() const = 0;
    // What the port and the drive are called in texts: "port" and
    // "station", or "server" and "unit".
    virtual QString portWord() const = 0;
    virtual QString stationWord() const = 0;
    // Frames `frame` (station + PDU, `length` bytes) and writes it.  Returns
    // the bytes put on the wire, -1 when the port did not take them.
    virtual int send(RtuPort &port, const quint8 *frame, int length) = 0;
    // One poll for answer bytes (station + PDU, then the check when there is
    // one) into the port's read buffer, as rtu_select: 1 when bytes are
    // ready, 0 when none came within waitMs, -1 on a port fault.
    virtual int receive(RtuPort &port, int maximum, int waitMs) = 0;
    // Drops what arrived before a request goes out; returns the bytes dropped.
    virtual int dropPending(RtuPort &port) = 0;
    // Received frames reach the monitor from the transport itself (whole
    // ADUs as they are cut from the stream); otherwise the link records the
    // bytes it gathered.
    virtual bool recordsReceived() const = 0;
    // What the other end sent that was no answer, since the last answer.
    virtual QString lineFault() const { return QString(); }
    // The port was closed or opened anew: input of the old one is forgotten.
    virtual void reset() {}
    // Answers the transport passed over (another try's), since it was made.
    virtual quint64 staleAnswers() const { return 0; }

    static std::unique_ptr<ModbusTransport> create(Kind kind);
};

class RtuTransport : public ModbusTransport
{
public:
    Kind kind() const override { return Rtu; }
    int checkLength() const override;
    bool timedLine() const override { return true; }
    bool connects() const override { return false; }
    QString portWord() const override { return QStringLiteral("port"); }
    QString stationWord() const override { return QStringLiteral("station"); }
    int send(RtuPort &port, const quint8 *frame, int length) override;
    int receive(RtuPort &port, int maximum, int waitMs) override;
    int dropPending(RtuPort &port) override;
    bool recordsReceived() const override { return false; }
};

class TcpTransport : public ModbusTransport
{
public:
    static constexpr int MbapLength = 7; // transaction, protocol, length, unit
    // A Modbus PDU is at most 253 bytes; the length field counts the unit too.
    static constexpr int MaxAduBody = 254;

    Kind kind() const override { return Tcp; }
    int checkLength() const override { return 0; }
    bool timedLine() const override { return false; }
    bool connects() const override { return true; }
    QString portWord() const override { return QStringLiteral("server"); }
    QString stationWord() const override { return QStringLiteral("unit"); }
    int send(RtuPort &port, const quint8 *frame, int length) override;
    int receive(RtuPort &port, int maximum, int waitMs) override;
    int dropPending(RtuPort &port) override;
    bool recordsReceived() const override { return true; }
    QString lineFault() const override { return m_fault; }
    quint64 staleAnswers() const override { return m_staleAnswers; }
    void reset() override;

    quint16 lastTransaction() const { return m_transaction; }

private:
    // Reads what the connection holds, waiting up to waitMs, and cuts the
    // whole ADUs off; the bytes read, -1 on a port fault or on bytes no
    // Modbus TCP server sends (the connection is then closed).
    int fetch(RtuPort &port, int waitMs);

    quint16 m_transaction = 0;
    QByteArray m_in;     // received, not yet a whole ADU
    QByteArray m_answer; // bodies (unit + PDU) of this transaction's answers, not yet handed on
    QString m_fault;
    quint64 m_staleAnswers = 0;
};
