/*
 * Models a Modbus line of several simulated drives. Each Station owns a DriveSim with its own
 * faults and a motor start offset. Line::request routes a frame by its first byte, the slave
 * address, to that station and decides when its answer goes out. A station's ordinary answers
 * queue one after another through answered, while held answers are scheduled apart from that
 * queue.
 */
#include "line.h"

#include <algorithm>
#include <cstdio>

namespace sim {

Station::Station(const Catalogue &catalogue, int slave, const Options &o, double motorStart)
    : drive(catalogue, slave, o.monitorGroup)
    , faults(o.faultsOf(slave))
    , faultTexts(o.faultTextsOf(slave))
    , motorStart(motorStart)
{
    drive.setFaults(faults);
    // Prints a received table with the first half of the values as X and the rest as Y: the values
    // 1 2 3 4 print X: 1 2 Y: 3 4.
    drive.tableReceived = [slave](const QVector<qint32> &values) {
        QString text = QStringLiteral("station %1: table X:").arg(slave);
        for (int k = 0; k < values.size(); ++k) {
            if (k == values.size() / 2)
                text += QStringLiteral(" Y:");
            text += QLatin1Char(' ') + QString::number(values.at(k));
        }
        std::printf("%s\n", text.toLocal8Bit().constData());
        std::fflush(stdout);
    };
}

int Station::fault(Fault::Kind kind) const
{
    for (const Fault &f : faults) {
        if (f.kind == kind)
            return f.arg;
    }
    return 0;
}

Line::Line(const Catalogue &catalogue, const Options &o)
{
    for (int k = 0; k < o.slaves.size(); ++k)
        m_stations.push_back(std::make_unique<Station>(catalogue, o.slaves.at(k), o, k * o.staggerMs / 1000.0));
}

Station *Line::station(int slave)
{
    for (const auto &s : m_stations) {
        if (s->drive.slave() == slave)
            return s.get();
    }
    return nullptr;
}

bool Line::request(const QByteArray &frame, double seconds, Clock::time_point now, Clock::time_point earliest,
                   Answer *answer)
{
    // An empty frame or an unknown slave address gets no answer.
    Station *s = frame.isEmpty() ? nullptr : station(quint8(frame.at(0)));
    if (!s)
        return false;
    // Before its start the motor stands still.
    const QByteArray reply = s->drive.handle(frame, seconds - s->motorStart);
    if (reply.isEmpty())
        return false;
    const auto delay = std::chrono::milliseconds(s->fault(Fault::Delay));
    answer->station = s->drive.slave();
    answer->bytes = reply;
    answer->piece = s->fault(Fault::Split);
    if (const int hold = s->drive.holdMs()) {
        // Held aside: the station goes on serving meanwhile.
        answer->due = now + std::chrono::milliseconds(hold) + delay;
    } else {
        // The answer goes out no earlier than now, the line's earliest time, or this station's
        // previous answer. For example, now 10 ms, earliest 12, previous 15 and delay 5 give 20,
        // which becomes the next floor.
        answer->due = std::max({now, earliest, s->answered}) + delay;
        s->answered = answer->due;
    }
    return true;
}

QString Line::slavesText() const
{
    QStringList slaves;
    for (const auto &s : m_stations)
        slaves << QString::number(s->drive.slave());
    // Gives "slave 3" for one station and "slaves 1,2" for two.
    return (m_stations.size() == 1 ? QStringLiteral("slave ") : QStringLiteral("slaves ")) + slaves.join(QLatin1Char(','));
}

QString Line::faultsText() const
{
    QStringList texts;
    for (const auto &s : m_stations) {
        for (const QString &t : s->faultTexts) {
            // The slave number prefixes each fault only when there are several stations.
            const QString text = m_stations.size() == 1 ? t : QStringLiteral("%1:%2").arg(s->drive.slave()).arg(t);
            texts << text;
        }
    }
    return texts.isEmpty() ? QString() : QStringLiteral(", faults ") + texts.join(QLatin1Char(' '));
}

void Line::printStations() const
{
    if (m_stations.size() < 2)
        return;
    for (const auto &s : m_stations) {
        std::printf("drivesim: station %d, motor starts at %.1f s%s\n", s->drive.slave(), s->motorStart,
                    s->faultTexts.isEmpty() ? ""
                                            : (QStringLiteral(", faults ") + s->faultTexts.join(QLatin1Char(' ')))
                                                  .toLocal8Bit()
                                                  .constData());
    }
    std::fflush(stdout);
}

} // namespace sim
