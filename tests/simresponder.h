#pragma once
// The simulated drive in process, answering on a pseudo-terminal from a thread
// of its own, for tests that switch the drive silent and back.

#include "ptypair.h"
#include "simcore.h"

#include <QElapsedTimer>
#include <atomic>
#include <thread>

class SimResponder
{
public:
    explicit SimResponder(const QString &catalogue, int slave = 5)
    {
        QString error;
        m_catalogue.load(catalogue, &error);
        m_drive.reset(new sim::DriveSim(m_catalogue, slave, 99));
        m_thread = std::thread([this] { serve(); });
    }
    ~SimResponder()
    {
        m_quit = true;
        m_thread.join();
    }

    QString portName() const { return m_pty.slaveName(); }
    void setSilent(bool silent) { m_silent = silent; }
    int requests() const { return m_requests; }

private:
    void serve()
    {
        sim::RtuFramer framer;
        QElapsedTimer clock;
        clock.start();
        while (!m_quit) {
            const QByteArray bytes = m_pty.read(1 << 16, 5);
            if (bytes.isEmpty())
                continue;
            framer.feed(bytes);
            QByteArray frame;
            while (framer.next(&frame)) {
                ++m_requests;
                if (m_silent)
                    continue;
                const QByteArray reply = m_drive->handle(frame, clock.elapsed() / 1000.0);
                if (!reply.isEmpty())
                    m_pty.write(reply);
            }
        }
    }

    PtyPair m_pty;
    sim::Catalogue m_catalogue;
    QScopedPointer<sim::DriveSim> m_drive;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_silent{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};
