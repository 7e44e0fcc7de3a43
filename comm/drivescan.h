#pragma once
// Finding the drives on a serial line whose station, rate and format nobody
// remembers: every station of a range is asked for parameter 00:00, which
// every drive of the series has, at every rate and format of a list.
//
// A probe waits for the wire time of the request and its answer at the
// rate being tried plus ProbeMarginMs, not for the link's answer time-out:
// the default sweep (5 rates, 4 formats, 247 stations) takes about
// DefaultSweepSeconds.  An answer that comes after its probe, while the
// next station is asked or between two probes, still names its station (a
// valid frame from another station at this rate and format); that station
// is asked again with the link's full time-out at the end of the sweep of
// that setting, and found with the delay it really answers after.  A late
// answer is never taken for the next station's, nor dropped unread: input
// is read and looked through before each probe, a probe is not written
// over an answer still arriving, and a probe that hears another station
// first waits its full time again for its own, which on a half-duplex line
// can only follow.  Any answer from the station asked counts, a refusal
// too: a drive is there.  At its end the sweep says, as a note, how long it
// took against its estimate.
//
// Runs on the caller's thread and returns when done or cancelled; the
// cancel flag is read before every probe.

#include "serialport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <functional>
#include <memory>

class DriveScan
{
public:
    static constexpr int ProbeMarginMs = 10;
    // The default sweep on a line with one drive, as measured (README).
    static constexpr int DefaultSweepSeconds = 110;

    struct Format
    {
        QString name; // "8N1"
        SerialSettings settings; // baud left 0
    };
    struct Found
    {
        int station = 0;
        int baud = 0;
        QString format;
        // The drive's answer delay as this sweep measured it: from writing
        // the probe to the whole answer, less the wire time of both.
        int answerMs = 0;
        // It answered only after its probe's wait, so the link needs a
        // time-out longer than answerMs.
        bool late = false;
        QString text() const { return QStringLiteral("station %1 at %2 %3").arg(station).arg(baud).arg(format); }
    };
    struct Options
    {
        QString device;
        QVector<int> bauds = defaultBauds();
        QStringList formats = defaultFormats();
        int firstStation = 1;
        int lastStation = 247;
    };

    static QVector<int> defaultBauds();
    static QStringList defaultFormats();
    // "8N1", "8e1"...: false for anything but 8N1, 8E1, 8O1, 8N2.
    static bool parseFormat(const QString &text, Format *format);
    // "9600,19200"; false with the reason for an unknown rate.
    static bool parseBauds(const QString &text, QVector<int> *bauds, QString *why);
    static bool parseFormats(const QString &text, QStringList *formats, QString *why);
    // "1-247", "5"; false outside 1..247 or backwards.
    static bool parseStations(const QString &text, int *first, int *last);

    // How long one probe waits at `baud` and `format`, in microseconds.
    static qint64 probeTimeoutUs(int baud, const Format &format);
    // The sweep's probes and their waits added up, in milliseconds.
    static qint64 estimateMs(const Options &options);
    static int probeCount(const Options &options);

    // Called as drives are found, before every probe (probes done, all
    // probes, "19200 8N1 station 12"), and for a format the port cannot
    // take (skipped, with the reason).
    std::function<void(const Found &)> found;
    std::function<void(int done, int total, const QString &where)> progress;
    std::function<void(const QString &)> note;

    // The port to use; the system's when none is set (tests put one here).
    void setPort(std::unique_ptr<SerialPort> port) { m_port = std::move(port); }

    // False with the reason when the port cannot be opened; true when the
    // sweep ran to its end or was cancelled (then `cancelled()`).
    bool run(const Options &options, const std::atomic<bool> &cancel, QString *error);
    bool cancelled() const { return m_cancelled; }
    const QVector<Found> &drives() const { return m_drives; }
    // How long the last run took.
    qint64 elapsedMs() const { return m_elapsedMs; }

    // The stations whose whole answer to a probe (or refusal of it) lies in
    // `bytes`, wherever it starts: late answers read off the line.
    static QVector<int> answersIn(const quint8 *bytes, int length);

private:
    // True when `station` answered; another station's answer heard on the
    // way goes into `late` (when given).
    bool probe(int station, int baud, const Format &format, qint64 timeoutUs, QVector<int> *late, bool lateAsk);
    // Reads what comes within `firstWaitUs`, and on until a silence of
    // `quietUs`, and puts the stations it answers for into `late`.
    void drain(qint64 firstWaitUs, qint64 quietUs, QVector<int> *late);
    void add(int station, int baud, const Format &format, qint64 answerUs, bool late);

    std::unique_ptr<SerialPort> m_port;
    QVector<Found> m_drives;
    bool m_cancelled = false;
    qint64 m_elapsedMs = 0;
    // The start of a frame a probe stopped hearing at its end.
    QByteArray m_carry;
};
