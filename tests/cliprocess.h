#pragma once
// ktsmart-cli run as a user runs it: its exit code, what it printed on each
// stream and how long it took.

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

struct CliRun
{
    int code = -1; // -1: it crashed or did not end within the limit
    QString out, err;
    qint64 ms = 0;
};

inline CliRun runCli(const QStringList &args, int limitMs = 90000)
{
    QProcess p;
    QElapsedTimer clock;
    clock.start();
    p.start(QStringLiteral(KT_CLI), args);
    CliRun r;
    if (!p.waitForFinished(limitMs))
        return r;
    r.ms = clock.elapsed();
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
