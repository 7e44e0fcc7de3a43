#pragma once
// What every serve loop of drivesim needs from the system: the stop flag a
// signal sets, sleeping that a signal cuts short, writing at a line's
// pace, and the pseudo-terminal with its link in the working directory.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <csignal>

namespace sim {

using Clock = std::chrono::steady_clock;

// Set by SIGINT, SIGTERM and SIGHUP (installStopSignals).
extern volatile std::sig_atomic_t g_stop;
void installStopSignals();

// Sleeps in short slices so that a signal ends even a long delay at once.
void sleepUntil(Clock::time_point until);
// Byte k is written once it would have left a real line, one character
// time after byte k - 1; a late start catches up in one write.
bool writePaced(int fd, const QByteArray &bytes, double characterSeconds);

// A pseudo-terminal whose slave side `link` names, raw on both sides.
// The link is removed again when the terminal closes.
class Terminal
{
public:
    ~Terminal() { close(); }
    // False after saying why.
    bool open(const QString &link);
    // Removes the link and closes both sides.
    void close();
    int fd() const { return m_master; }
    QByteArray slaveName() const { return m_slaveName; }

private:
    QString m_link;
    QByteArray m_slaveName;
    int m_master = -1;
    int m_slave = -1;
    bool m_linked = false;
};

} // namespace sim
