/*
 * Runs the record command: parse() turns its option/value pairs into a Plan, checking every code
 * against the series' Catalogue, and run() samples those channels into a CSV. run() builds the
 * channel setups and the header, creates the file with its header, then starts a ScopeRun whose
 * sink gets every sampled row. It then loops: processing events, taking rows, flushing, and
 * watching for silence, until the length is reached, the trigger holds, or a signal, file error or
 * give-up ends it. Without a trigger the sink writes rows as they come; with one, the sink only
 * counts and the Trigger's capture is written after sampling stops.
 */
#include "record.h"

#include "catalogue.h"
#include "drivesession.h"
#include "parafile.h"
#include "reportpath.h"
#include "scopefile.h"
#include "scoperun.h"
#include "scopesetup.h"
#include "stopsignal.h"
#include "trigger.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Record {

namespace {

// True only when the code parses and the catalogue has a row for it; group and index are written
// by ParseCode even when the lookup then fails.
bool codeOf(const Catalogue &cat, const QString &code, int *group, int *index)
{
    return ParaFile::ParseCode(code, group, index) && cat.FindParaRow(*group, *index) >= 0;
}

// CODE or CODE@STATION: the station a channel is sampled from (0: the
// link's own); false with *why when the station is not one of 1..247.
bool stationOf(const QString &text, QString *code, int *station, QString *why)
{
    // "P7:0@2" gives code "P7:0" and station 2; with no @ the whole text is the code and the
    // station stays 0.
    const int at = text.indexOf(QLatin1Char('@'));
    *code = at < 0 ? text : text.left(at);
    *station = 0;
    if (at < 0)
        return true;
    // The pattern keeps out signs, spaces and more than three digits, which toInt alone would let
    // through; "P7:0@" fails here because its empty number does not match.
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,3}$"));
    const QString n = text.mid(at + 1);
    *station = n.toInt();
    if (!number.match(n).hasMatch() || *station < 1 || *station > 247) {
        *why = QStringLiteral("%1: the station after @ is one of 1 to 247").arg(text);
        return false;
    }
    return true;
}

// A plain decimal number: no exponent, nan or inf.
bool decimal(const QString &text, double *value)
{
    static const QRegularExpression form(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    bool ok = false;
    *value = text.toDouble(&ok);
    return form.match(text).hasMatch() && ok && std::isfinite(*value);
}

// The CSV as it is recorded: whole lines only, written at least once a
// second; a failed write leaves the file at its last whole line.
class CsvOut
{
public:
    // Nothing is opened here; open() creates the file and must come before add() and flush().
    explicit CsvOut(const QString &path)
        : m_file(path)
    {
    }
    bool open(const QStringList &header, QString *why)
    {
        // Truncate drops any older content, and Unbuffered sends each write straight to the file,
        // so m_whole matches what is on disk.
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            *why = QStringLiteral("--csv %1: %2").arg(m_file.fileName(), m_file.errorString());
            return false;
        }
        QStringList cells;
        for (const QString &h : header)
            cells << ScopeFile::csvField(h);
        // The header is staged like a row and written by flush(), so a failed header write is
        // reported and cut back the same way.
        m_pending = cells.join(QLatin1Char(',')).toUtf8() + "\r\n";
        return flush(why);
    }
    // Times in whole milliseconds, as the period is given.
    void add(double seconds, const double *values)
    {
        // Three decimals give whole milliseconds, e.g. 0.25 s becomes "0.250".
        m_pending += QByteArray::number(seconds, 'f', 3);
        for (int c = 0; c < ScopeRun::Channels; ++c) {
            m_pending += ',';
            // The shortest form that reads back as the same double, e.g. 50.5 rather than
            // 50.500000.
            m_pending += QByteArray::number(values[c], 'g', QLocale::FloatingPointShortest);
        }
        m_pending += "\r\n";
        // m_rows counts staged rows; m_written only catches up on a successful flush, so
        // rowsWritten() reports rows that reached the file.
        ++m_rows;
    }
    bool flush(QString *why)
    {
        // After one failed write nothing more is written, and every later flush returns false
        // without touching *why.
        if (m_failed)
            return false;
        if (m_pending.isEmpty())
            return true;
        const qint64 n = m_file.write(m_pending);
        if (n != m_pending.size()) {
            *why = QStringLiteral("--csv %1: %2").arg(m_file.fileName(), m_file.errorString());
            // m_whole counts the bytes of whole lines already written, so resizing to it removes
            // the partly written tail.
            m_file.resize(m_whole);
            m_failed = true;
            return false;
        }
        m_whole += n;
        m_written = m_rows;
        m_pending.clear();
        return true;
    }
    long long rowsWritten() const { return m_written; }

private:
    QFile m_file;
    QByteArray m_pending;
    qint64 m_whole = 0;
    long long m_rows = 0;
    long long m_written = 0;
    bool m_failed = false;
};

// Milliseconds to seconds with one decimal, e.g. 1500 gives "1.5".
QString secondsText(qint64 ms)
{
    return QString::number(ms / 1000.0, 'f', 1);
}

} // namespace

// Arguments are read as option/value pairs in any order, each option at most once. The checks then
// run in a fixed order, so only the first problem is reported. plan must come in with channels at
// 0: each code fills the next of the four slots.
bool parse(const Catalogue &cat, const QStringList &args, Plan *plan, QString *error)
{
    static const QStringList options{"--channels", "--period", "--seconds", "--rows", "--trigger",
                                     "--pre",      "--csv",    "--give-up"};
    QMap<QString, QString> given;
    for (int k = 0; k < args.size(); k += 2) {
        const QString &option = args.at(k);
        if (!options.contains(option)) {
            *error = QStringLiteral("record: %1 is not one of its options (%2)").arg(option, options.join(QStringLiteral(", ")));
            return false;
        }
        // An option given last, with nothing after it.
        if (k + 1 >= args.size()) {
            *error = QStringLiteral("%1 needs a value").arg(option);
            return false;
        }
        if (given.contains(option)) {
            *error = QStringLiteral("%1 is given twice").arg(option);
            return false;
        }
        given.insert(option, args.at(k + 1));
    }
    const auto value = [&](const char *name, QString *out) {
        const auto it = given.constFind(QLatin1String(name));
        if (it == given.constEnd())
            return false;
        *out = it.value();
        return true;
    };
    QString text;
    if (!value("--channels", &text) || text.isEmpty()) {
        *error = QStringLiteral("record needs --channels CODE[,CODE...] (up to four)");
        return false;
    }
    // An empty item, as in "P7:0,,P7:1", passes stationOf with an empty code, then fails codeOf
    // and is named by the item itself.
    const QStringList codes = text.split(QLatin1Char(','));
    if (codes.size() > 4) {
        *error = QStringLiteral("--channels: at most four codes");
        return false;
    }
    for (const QString &item : codes) {
        int group = 0, index = 0, station = 0;
        QString code, why;
        if (!stationOf(item.trimmed(), &code, &station, &why)) {
            *error = QStringLiteral("--channels: ") + why;
            return false;
        }
        if (!codeOf(cat, code, &group, &index)) {
            *error = QStringLiteral("--channels: %1 is not a parameter of this series").arg(code.isEmpty() ? item : code);
            return false;
        }
        plan->codes[plan->channels][0] = group;
        plan->codes[plan->channels][1] = index;
        plan->stations[plan->channels] = station;
        ++plan->channels;
    }
    bool ok = false;
    if (!value("--period", &text)) {
        *error = QStringLiteral("record needs --period MS");
        return false;
    }
    // toInt refuses fractions, so "100.5" is an error rather than 100.
    plan->periodMs = text.toInt(&ok);
    if (!ok || plan->periodMs < 10 || plan->periodMs > MaxPeriodMs) {
        *error = QStringLiteral("--period %1: give whole milliseconds from 10 to %2").arg(text).arg(MaxPeriodMs);
        return false;
    }
    const bool bySeconds = value("--seconds", &text);
    if (bySeconds && (!decimal(text, &plan->seconds) || plan->seconds <= 0)) {
        *error = QStringLiteral("--seconds %1: give a time above 0, e.g. 2 or 0.5").arg(text);
        return false;
    }
    const bool byRows = value("--rows", &text);
    // Exactly one of the two lengths is required; the case where neither is given is checked after
    // --rows has been read.
    if (bySeconds && byRows) {
        *error = QStringLiteral("--seconds and --rows: give one of them");
        return false;
    }
    if (byRows) {
        plan->rows = text.toLongLong(&ok);
        if (!ok || plan->rows < 1) {
            *error = QStringLiteral("--rows %1: give a count of 1 or more").arg(text);
            return false;
        }
    }
    if (!bySeconds && !byRows) {
        *error = QStringLiteral("record needs --seconds N or --rows N");
        return false;
    }
    if (value("--trigger", &text)) {
        // "P7:0@2>50.5" captures "P7:0@2" as the code with its station, ">" as the edge and "50.5"
        // as the level. The @ part here takes any number of digits and is range-checked by
        // stationOf.
        static const QRegularExpression form(QStringLiteral("^([FP]?[0-9]{1,2}:[0-9]{1,2}(@[0-9]+)?)([<>])(.+)$"));
        const auto m = form.match(text);
        int group = 0, index = 0, station = 0;
        QString code, why;
        if (!m.hasMatch() || !stationOf(m.captured(1), &code, &station, &why) || !codeOf(cat, code, &group, &index) ||
            !decimal(m.captured(4), &plan->level)) {
            *error = QStringLiteral("--trigger 'CODE>LEVEL' or 'CODE<LEVEL', CODE one of --channels, not %1").arg(text);
            return false;
        }
        plan->source = -1;
        // The match includes the station, so "P7:0" and "P7:0@2" are different channels; if the
        // same code and station appear twice, the last one is the source.
        for (int c = 0; c < plan->channels; ++c) {
            if (plan->codes[c][0] == group && plan->codes[c][1] == index && plan->stations[c] == station)
                plan->source = c;
        }
        if (plan->source < 0) {
            *error = QStringLiteral("--trigger: %1 is not one of --channels").arg(m.captured(1));
            return false;
        }
        // The capture window's length comes from --seconds, so --rows cannot size it.
        if (!bySeconds) {
            *error = QStringLiteral("--trigger needs --seconds N, the length of the capture");
            return false;
        }
        plan->triggered = true;
        // Any other captured edge is "<", a falling crossing.
        plan->rising = m.captured(3) == QLatin1String(">");
    }
    // Without --pre the Plan's default share of 10 percent stays.
    if (value("--pre", &text)) {
        if (!plan->triggered) {
            *error = QStringLiteral("--pre goes with --trigger: the share of the capture before the crossing");
            return false;
        }
        if (!decimal(text, &plan->prePercent) || plan->prePercent < 0 || plan->prePercent > 100) {
            *error = QStringLiteral("--pre %1: give a share of 0 to 100 percent").arg(text);
            return false;
        }
    }
    if (value("--give-up", &text) && (!decimal(text, &plan->giveUpSeconds) || plan->giveUpSeconds <= 0)) {
        *error = QStringLiteral("--give-up %1: give the seconds without samples after which to stop, above 0").arg(text);
        return false;
    }
    if (!value("--csv", &plan->csv) || plan->csv.isEmpty()) {
        *error = QStringLiteral("record needs --csv FILE");
        return false;
    }
    return true;
}

// Exit codes follow record.h. fail() both fills *outcome and prints, so every early return reports
// its cause the same way.
int run(const Catalogue &cat, DriveSession &drive, const Plan &plan, bool quiet, bool progress, QString *outcome)
{
    const auto fail = [&](int code, const QString &text) {
        *outcome = text;
        // With progress on, the "\r... rows" line is still open, so a newline comes first.
        std::fprintf(stderr, "%sktsmart-cli: %s\n", progress ? "\n" : "", qPrintable(text));
        return code;
    };
    ComDis &dis = drive.dispatcher();
    ScopeSetup setup;
    setup.known = true;
    setup.started = QDateTime::currentDateTime();
    ScopeRun::Channels4 channels;
    // Slots past plan.channels stay disabled in both the setup and the run's channels.
    for (int c = 0; c < ScopeSetup::Channels; ++c) {
        ScopeChannelSetup &ch = setup.channels[c];
        ch.enabled = c < plan.channels;
        if (!ch.enabled)
            continue;
        const int group = plan.codes[c][0];
        const int index = plan.codes[c][1];
        channels[c].on = true;
        channels[c].group = group;
        channels[c].index = index;
        channels[c].station = plan.stations[c];
        // The station, when the channel names one: "P7:0@2 - Output frequency".
        ch.parameter = QStringLiteral("P%1:%2%3 - %4")
                           .arg(group)
                           .arg(index)
                           .arg(plan.stations[c] > 0 ? QStringLiteral("@%1").arg(plan.stations[c]) : QString())
                           .arg(cat.GetParaName(group, index));
        ch.unit = cat.GetParaUnit(group, index);
    }
    QStringList header{QStringLiteral("Time (s)")};
    for (int c = 0; c < ScopeSetup::Channels; ++c)
        header << setup.csvHeader(c);

    // The file is there, with its header, before sampling starts.
    QString why;
    // Checked and created before sampling, so a path that cannot be written costs no link traffic.
    if (!ReportPath::checkWritable(plan.csv, &why))
        return fail(1, QStringLiteral("--csv ") + why);
    CsvOut csv(plan.csv);
    if (!csv.open(header, &why))
        return fail(1, why);

    Trigger::Settings ts;
    // With --rows there is no --seconds, so the unused Auto window gets 1 s rather than 0.
    ts.mode = plan.triggered ? Trigger::Single : Trigger::Auto;
    ts.source = plan.source;
    ts.level = plan.level;
    ts.edge = plan.rising ? Trigger::Rising : Trigger::Falling;
    ts.prePercent = plan.prePercent;
    ts.windowSeconds = plan.seconds > 0 ? plan.seconds : 1;

    ScopeRun run(dis);
    long long taken = 0;
    bool done = false;
    bool first = true;
    double start = 0; // the first row's time: the file counts from it
    run.setSink([&](double seconds, const double *values) {
        if (first) {
            first = false;
            start = seconds;
        }
        ++taken;
        // With a trigger, rows are only counted here; the Trigger keeps the capture, which is
        // written after the loop.
        if (done || plan.triggered)
            return;
        const double t = seconds - start;
        csv.add(t, values);
        // For example, --seconds 2 at 100 ms ends on the row at t = 2.0, the 21st if rows come on
        // time; the 1e-9 absorbs rounding in the subtraction.
        done = plan.rows > 0 ? taken >= plan.rows : t >= plan.seconds - 1e-9;
    });
    run.setPeriod(plan.periodMs);
    if (!run.start(channels, ts, false, &why))
        return fail(2, why);
    // A period the line cannot carry is taken as the fastest it can, as in the window.
    setup.periodMs = run.period();
    if (run.slowedFrom() > 0)
        std::fprintf(stderr, "ktsmart-cli: the line carries no faster than %d ms; sampling at that\n", run.period());

    QElapsedTimer clock;  // since sampling started
    QElapsedTimer silence; // since the last row
    QElapsedTimer flushed;
    clock.start();
    silence.start();
    flushed.start();
    const int period = run.period();
    // Until a first row comes, a drive that never answers is a link problem;
    // after it, an outage is a gap in the file (unless --give-up says when
    // to stop).
    const qint64 firstRowLimitMs =
        std::max<qint64>({5000, 4LL * dis.linkTiming().tries() * dis.linkTiming().timeoutMs, 3LL * period});
    // For example, at 100 ms an outage starts after 2000 ms of silence; at 1000 ms, after 3000 ms.
    const qint64 outageMs = qMax<qint64>(2000, 3LL * period);
    bool inOutage = false;
    int gaps = 0;
    int exitCode = 0;
    QString cause;
    const auto failure = [&] {
        const QString f = dis.LastFailure();
        return f.isEmpty() ? QStringLiteral("no answer") : f;
    };
    while (!done) {
        // Events are processed first so the link's replies are handled; rows reach the sink
        // through take().
        QCoreApplication::processEvents();
        const bool any = run.take(false) > 0;
        if (plan.triggered)
            done = run.trigger().state() == Trigger::Holding;
        // The loop breaks rather than returning, so the rows taken so far are still flushed and
        // reported; SIGINT (2), for example, exits with 130.
        if (const int signal = StopSignal::pending()) {
            exitCode = 128 + signal;
            cause = QStringLiteral("stopped by %1 after %2 s")
                        .arg(QLatin1String(StopSignal::name(signal)), secondsText(clock.elapsed()));
            break;
        }
        // Flushing every 500 ms keeps the file within a second of the sampling; a triggered run
        // writes only at the end.
        if (!plan.triggered && flushed.elapsed() >= 500) {
            if (!csv.flush(&why)) {
                exitCode = 1;
                cause = why;
                break;
            }
            flushed.restart();
        }
        if (any) {
            if (inOutage)
                std::fprintf(stderr, "%sktsmart-cli: samples again after a gap of %s s\n", progress ? "\n" : "",
                             qPrintable(secondsText(silence.elapsed())));
            inOutage = false;
            silence.restart();
        }
        // With no row yet, the run stops at once with exit 2; the file keeps only its header.
        if (first && silence.elapsed() > firstRowLimitMs) {
            run.stop();
            return fail(2, QStringLiteral("no samples for %1 s: %2").arg(silence.elapsed() / 1000).arg(failure()));
        }
        // Each silence counts as one gap; inOutage is cleared when rows come again.
        if (!first && !inOutage && silence.elapsed() > outageMs) {
            inOutage = true;
            ++gaps;
            std::fprintf(stderr, "%sktsmart-cli: no samples for %s s: %s; recording goes on\n", progress ? "\n" : "",
                         qPrintable(secondsText(silence.elapsed())), qPrintable(failure()));
        }
        // silence starts with sampling, so before a first row this can end the run sooner than
        // firstRowLimitMs.
        if (plan.giveUpSeconds > 0 && silence.elapsed() > plan.giveUpSeconds * 1000) {
            exitCode = 2;
            cause = QStringLiteral("given up after %1 s without samples: %2").arg(secondsText(silence.elapsed()), failure());
            break;
        }
        // An outage at the end: the time asked for is over all the same.
        if (!plan.triggered && plan.seconds > 0 && !first &&
            clock.elapsed() > plan.seconds * 1000 + qMax(1000, 2 * period))
            done = true;
        if (progress && any) {
            std::fprintf(stderr, "\r%lld rows%s", taken,
                         plan.triggered ? (run.trigger().state() == Trigger::Triggered ? ", triggered" : ", waiting for the trigger")
                                        : "");
            std::fflush(stderr);
        }
        // The short sleep only when nothing came keeps the loop from spinning while still polling
        // often.
        if (!any)
            QThread::msleep(5);
    }
    // The request in flight is answered and its row taken.
    run.stop();
    if (progress)
        std::fprintf(stderr, "\n");
    // Only a full capture is written; a trigger still collecting or never crossed leaves the file
    // with its header alone.
    if (plan.triggered && run.trigger().state() == Trigger::Holding) {
        // The capture, its time counted from its start so the pre-trigger
        // share reads off the file.
        for (const Trigger::Row &r : run.trigger().capture())
            csv.add(r.seconds - run.trigger().captureStart(), r.values);
    }
    // A failed final flush becomes the cause only when nothing else has already ended the run with
    // an error.
    if (!csv.flush(&why) && exitCode == 0) {
        exitCode = 1;
        cause = why;
    }
    // rowsWritten() counts only flushed rows, so after a write failure this matches the file, not
    // the rows taken.
    QString said = QStringLiteral("%1 rows written to %2").arg(csv.rowsWritten()).arg(plan.csv);
    if (plan.triggered) {
        if (run.trigger().state() == Trigger::Holding)
            said += QStringLiteral("; trigger at %1 s of %2 s")
                        .arg(run.trigger().triggerTime() - run.trigger().captureStart(), 0, 'f', 3)
                        .arg(plan.seconds, 0, 'f', 3);
        else
            said += QStringLiteral("; no capture (%1)")
                        .arg(run.trigger().state() == Trigger::Triggered ? QStringLiteral("the capture was not complete")
                                                                         : QStringLiteral("no crossing"));
    }
    if (gaps > 0)
        said += QStringLiteral("; %1 gap(s) without samples").arg(gaps);
    // The summary comes first, then the cause, both in *outcome and on stderr.
    if (exitCode != 0)
        return fail(exitCode, said + QStringLiteral("; ") + cause);
    *outcome = said;
    // quiet only keeps the summary off stdout; *outcome is set either way.
    if (!quiet)
        std::printf("%s\n", qPrintable(said));
    return 0;
}

} // namespace Record
