#pragma once
// The answer to one parameter request, as an object that finishes once:
// the values of a read, or why the request failed (no answer, the drive's
// refusal with its exception code, a link that could not take it).  Made
// by ComDis::read / write / writeTable; deleted by whoever asked.

#include <QObject>
#include <QString>
#include <QVector>

class ParamReply : public QObject
{
    Q_OBJECT

public:
    // NotSent: the link could not take the request (or was replaced before
    // it went out); NoAnswer: it went out and no usable answer came;
    // Refused: the drive answered with a refusal.
    enum Error { NoError, NotSent, NoAnswer, Refused };

    bool isFinished() const { return m_finished; }
    Error error() const { return m_error; }
    bool ok() const { return m_finished && m_error == NoError; }
    // In words, as the link gives it; empty on success.
    QString errorText() const { return m_errorText; }
    // The drive's exception code when it refused, else 0.
    int exception() const { return m_exception; }
    // The values a read brought, one per parameter; none unless it ended
    // without error.
    const QVector<quint32> &values() const { return m_values; }

signals:
    void finished();

private:
    friend class ComDis;
    explicit ParamReply(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    void finish(Error error, const QString &text, int exception)
    {
        if (m_finished)
            return;
        m_finished = true;
        m_error = error;
        m_errorText = text;
        m_exception = exception;
        emit finished();
    }

    bool m_finished = false;
    Error m_error = NoError;
    QString m_errorText;
    int m_exception = 0;
    QVector<quint32> m_values;
};
