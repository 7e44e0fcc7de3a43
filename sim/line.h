#pragma once
// The drives of one line: each station with its own parameters, motor and
// faults, and when each answer falls due.  A station answers its requests
// in turn (a delayed answer holds back the next one of the same station,
// never another station's); the serve loops put the answers on their line.

#include "lineio.h"
#include "options.h"
#include "simcore.h"

#include <memory>
#include <vector>

namespace sim {

struct Station
{
    Station(const Catalogue &catalogue, int slave, const Options &o, double motorStart);

    int fault(Fault::Kind kind) const; // its argument, 0 when not asked for

    DriveSim drive;
    QVector<Fault> faults;
    QStringList faultTexts;
    // When its motor starts, in seconds after the line's start.
    double motorStart;
    // When its last answer falls due: the next one cannot come before.
    Clock::time_point answered;
};

// One answer to go out.
struct Answer
{
    int station = 0;
    QByteArray bytes;
    Clock::time_point due;
    int piece = 0; // the split fault: written in pieces of this many bytes
};

class Line
{
public:
    Line(const Catalogue &catalogue, const Options &o);

    // The answer to `frame`, which came in at `now` (drive time
    // `seconds` since the line started) and must not be answered before
    // `earliest`; false when no station answers it.
    bool request(const QByteArray &frame, double seconds, Clock::time_point now, Clock::time_point earliest,
                 Answer *answer);
    Station *station(int slave);
    const std::vector<std::unique_ptr<Station>> &stations() const { return m_stations; }
    // "slave 5" or "slaves 1,2,3".
    QString slavesText() const;
    // The faults line of the banner ("" when none): ", faults drop:2" for
    // one station, ", faults 1:delay:40 2:drop:2" for several.
    QString faultsText() const;
    // Says each station's motor start and faults when there are several.
    void printStations() const;

    Clock::time_point started = Clock::now();

private:
    std::vector<std::unique_ptr<Station>> m_stations;
};

} // namespace sim
