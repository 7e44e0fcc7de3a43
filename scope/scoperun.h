#pragma once
// One scope run over the dispatcher, without widgets: the scope window and
// the command-line recorder both drive it.  start() hands the channels and
// the period to the serial worker (a period the line cannot carry is raised
// to the fastest it can) and starts sampling; take() empties the worker's
// queue in order, scales and offsets each row as the run was started with,
// counts what the acquisition achieved and feeds the trigger; stop() ends
// sampling and takes the rows still queued.  A new link ends a run by
// itself: its rows are taken and `endedByLink` says so.

#include "acquisition.h"
#include "basefun.h"
#include "trigger.h"

#include <QObject>
#include <array>
#include <functional>

class ComDis;

class ScopeRun : public QObject, public basefun
{
    Q_OBJECT

public:
    static constexpr int Channels = 4;

    // What the link in use can sample: four channels over Modbus, the
    // keypad's one value over the keypad bus, nothing over CAN.
    enum Kind { NoScope, ModbusScope, KeyBusScope };

    struct Channel {
        bool on = false;
        int group = 0;
        int index = 0;
        int station = 0; // 0: the link's own
        double scale = 1;
        double offset = 0;
    };
    using Channels4 = std::array<Channel, Channels>;

    // Each row taken: seconds since the start and the four values, scaled
    // and offset.
    using RowSink = std::function<void(double seconds, const double *values)>;

    explicit ScopeRun(ComDis &dispatcher, QObject *parent = nullptr);

    Kind kind() const;
    // The period asked for, in ms; false when the worker refuses it.
    bool setPeriod(int milliseconds);
    int period() const;
    // The period that was asked for when the run samples slower because
    // the line carries no faster; 0 when the run samples as asked.
    int slowedFrom() const { return m_slowedFrom; }

    // Starts sampling (the keypad bus: its one value on channel 1, the
    // other channels off); `simulate` samples the worker's own waveform.
    // False, with the cause in `why`, when the link cannot sample (CAN
    // cannot at all); nothing is then running.
    bool start(const Channels4 &channels, const Trigger::Settings &trigger, bool simulate, QString *why);
    // Ends sampling and takes the rows still queued; answers how many.
    int stop();
    bool isRunning() const { return m_running; }

    void setSink(RowSink sink) { m_sink = std::move(sink); }
    // Takes the queued rows; `whole` also waits out a row the worker is
    // still appending (for the end of a run).  Answers how many it took.
    int take(bool whole);
    // One row (CH1..CH4 as sampled, then milliseconds) as if it had been
    // queued, counted by neither the acquisition nor the queue.
    void takeRow(const double *row);
    // The scaling of rows taken outside a run.
    void setScaling(const Channels4 &channels);

    const Acquisition &acquisition() const { return m_acquisition; }
    Trigger &trigger() { return m_trigger; }
    const Trigger &trigger() const { return m_trigger; }
    // A capture was completed since the last call.
    bool takeNewCapture();
    // The last row taken as sampled, and the worker's cycle count.
    const double *lastRow() const { return m_lastRow; }
    int loopCount() const;
    // While a Modbus run gets no answers: why, in words; empty otherwise.
    QString linkTrouble() const;
    QString linkStatusText() const;

signals:
    // The link's state changed: the figures or the trouble may read otherwise.
    void linkStateChanged();
    // Another link replaced the one sampled: the run is over, its last
    // `taken` rows taken.
    void endedByLink(int taken);

private:
    void linkReplaced();

    ComDis &m_dispatcher;
    RowSink m_sink;
    Channels4 m_channels;
    Acquisition m_acquisition;
    Trigger m_trigger;
    bool m_running = false;
    bool m_newCapture = false;
    int m_slowedFrom = 0;
    double m_lastRow[Channels + 1] = {};
};
