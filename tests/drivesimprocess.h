#pragma once
// Runs the drivesim program in the test's working directory on the test
// catalogue, and stops it again.

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

class DriveSimProcess
{
public:
    static constexpr int StartLimitMs = 20000;

    explicit DriveSimProcess(const QStringList &extra = {}, const QString &catalogue = QStringLiteral(KT_TEST_DATA "/SIMTEST.cfg"))
    {
        m_process.setProgram(QStringLiteral(KT_DRIVESIM));
        m_process.setArguments(QStringList{"--catalogue", catalogue} + extra);
        m_process.setWorkingDirectory(QDir::currentPath());
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
    }
    ~DriveSimProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Starts it and waits for the line that says what it serves.
    bool start()
    {
        m_process.start();
        return m_process.waitForStarted(StartLimitMs) && waitForOutput(QStringLiteral("drivesim: slave"));
    }

    bool waitForOutput(const QString &text, int limitMs = StartLimitMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!output().contains(text)) {
            if (timer.elapsed() > limitMs || m_process.state() == QProcess::NotRunning)
                return output().contains(text);
            m_process.waitForReadyRead(100);
        }
        return true;
    }

    QString output()
    {
        m_output += QString::fromLocal8Bit(m_process.readAllStandardOutput());
        return m_output;
    }
    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

    // SIGTERM; the exit code, or -1 when it did not end.
    int stop()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(StartLimitMs))
            return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    // Runs to its end (for starts that are meant to fail).
    int runToEnd()
    {
        m_process.start();
        if (!m_process.waitForFinished(StartLimitMs))
            return -1;
        return m_process.exitCode();
    }

    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QString m_output;
};
