#pragma once
// The simulated drive in process, answering on a pseudo-terminal from a thread
// of its own, for tests that switch the drive silent and back; or several
// drives on the one line, each answering its own station.

#include "ptypair.h"
#include "simcore.h"

#include <QElapsedTimer>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class SimResponder
{
public:
    explicit SimResponder(const QString &catalogue, int slave = 5)
        : SimResponder(catalogue, std::vector<int>{slave})
    {
    }
    SimResponder(const QString &catalogue, const std::vector<int> &slaves)
    {
        QString error;
        m_catalogue.load(catalogue, &error);
        for (int slave : slaves)
            m_drives[slave].reset(new sim::DriveSim(m_catalogue, slave, 99));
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
    // What the drive at `slave` holds for the parameter code (group * 256
    // + index), as it holds it; 0x7fffffff when it has no such parameter.
    qint32 value(int slave, int code)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        qint32 v = 0x7fffffff;
        const auto it = m_drives.find(slave);
        if (it != m_drives.end())
            it->second->value(code, &v);
        return v;
    }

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
                std::lock_guard<std::mutex> lock(m_lock);
                // Each drive answers its own station; the others keep silent.
                const auto it = m_drives.find(quint8(frame.at(0)));
                if (it == m_drives.end())
                    continue;
                const QByteArray reply = it->second->handle(frame, clock.elapsed() / 1000.0);
                if (!reply.isEmpty())
                    m_pty.write(reply);
            }
        }
    }

    PtyPair m_pty;
    sim::Catalogue m_catalogue;
    std::map<int, std::unique_ptr<sim::DriveSim>> m_drives;
    std::mutex m_lock;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_silent{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};
