#pragma once
// A parameter link: what every link to a drive answers (Modbus-RTU through
// the serial worker, CAN through the adapter), so the dispatcher holds the
// link in use and never asks which protocol it is.  The link carries one
// transaction at a time; the dispatcher keeps the requests waiting in order
// and starts the next when the link says it is free.
//
// startRequest() either starts the transaction, says the line is busy (a
// request of the link's own, such as a scope sample, holds it: the request
// waits and is started again once the link raises LineFree or
// TransactionEnded), or says why it could not be sent.  The end of a
// started transaction is raised by TransactionEnded on the link's own thread
// (connect it queued); takeOutcome then hands over that transaction's
// outcome and values, once.  A scope sample taken meanwhile leaves them
// alone.

#include <QString>
#include <QVector>
#include <QtGlobal>

class QObject;

struct ParamRequest
{
    enum Kind { Read, Write, Table };
    Kind kind = Read;
    // The drive's station on the line; -1 for the link's own.
    int station = -1;
    quint8 group = 0;
    quint8 index = 0;
    // Read: the number of parameters.
    int count = 1;
    // Write: the value.
    quint32 value = 0;
    // Table: the first register and the values.
    int address = 0;
    QVector<qint32> table;
};

struct ParamOutcome
{
    enum Error { NoError, NotSent, NoAnswer, Refused };
    Error error = NoError;
    // Why, in words; empty on success.
    QString text;
    // The drive's reason when it refused, else 0.
    int exception = 0;
    // A read's values, one per parameter.
    QVector<quint32> values;
};

class ParamLink
{
public:
    enum Start { Started, Busy, NotSent };

    virtual ~ParamLink() = default;

    // NotSent: `why` says what kept the request back.
    virtual Start startRequest(const ParamRequest &request, QString *why) = 0;
    // The outcome of the transaction started last, once it has ended; false
    // while it is still out (a report of an earlier end came late) or when
    // it has been taken already.
    virtual bool takeOutcome(ParamOutcome *outcome) = 0;
    // The QObject that raises TransactionEnded() and LineFree().
    virtual QObject *endNotifier() = 0;
};
