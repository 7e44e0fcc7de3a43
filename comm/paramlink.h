#pragma once
// A parameter link: what every link to a drive answers (Modbus-RTU through
// the serial worker, CAN through the adapter), so the dispatcher holds the
// link in use and never asks which protocol it is.  One transaction at a
// time: a request is refused while one is in flight; its end is announced
// by the link's TransactionEnded signal (on the link's own thread; connect
// it queued) and by IsIdle.  Values of a read reach the caller's `dest` on
// the caller's thread once IsIdle has seen the end.  Both links keep their
// transaction in a TransactionSlot and answer the questions below from it
// (each forwards: the serial worker also counts the keypad bus holding the
// line as not idle, the CAN link falls back on the adapter's own failure).

#include <QString>
#include <QtGlobal>

class QObject;

class ParamLink
{
public:
    virtual ~ParamLink() = default;

    virtual bool ReadPara(quint8 group, quint8 index, quint32 *dest, int count) = 0;
    virtual bool WritePara(quint8 group, quint8 index, quint32 value) = 0;
    // One write of `count` 32-bit values from `address` (the X/Y table); a
    // link that cannot carry it refuses with the reason in LastFailure.
    virtual bool WriteTable(int address, const qint32 *values, int count) = 0;

    virtual bool IsIdle() const = 0;
    virtual bool IsCommOk() const = 0;
    virtual bool IsErrorFrame() const = 0;
    virtual void ClearErrorFrame() = 0;
    // The drive's reason for the last refusal, 0 when none.
    virtual int LastException() const = 0;
    // Why the last request was refused or the last transaction failed, in
    // words; empty after a success.
    virtual QString LastFailure() const = 0;
    // The QObject that raises TransactionEnded().
    virtual QObject *endNotifier() = 0;
};
