/*
 * Sweeps a serial line for drives by asking each station of a range for one register pair at every
 * listed rate and format, and records which stations answer. run opens the port, saves its
 * settings, applies each rate and format in turn and calls probe for every station. Before it
 * writes, probe drains pending input through drain and answersIn, so a late answer to an earlier
 * probe is recognised instead of being taken for the current one. Stations heard answering late
 * are gathered for each setting and asked again with the link's full time-out once that setting's
 * sweep ends. m_carry holds a partial frame from the end of one probe until the next drain, and
 * m_drives collects the results.
 */
#include "drivescan.h"

#include "cmodbus.h"
#include "modbusframe.h"
#include "registermap.h"

#include <QRegularExpression>

#include <chrono>
#include <cstring>

namespace {

// Steady clock, so clock changes cannot skew deadlines; only differences between two readings mean
// anything.
qint64 nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// The probe: parameter 00:00, one register pair.
constexpr int ProbeQuantity = 2;
constexpr int ProbeRequestLength = modbus::ReadRequestLength + modbus::CrcLength;
// Two registers are two bytes each, so the reply carries 4 data bytes between its header and CRC.
constexpr int ProbeReplyLength = modbus::ReadReplyHeaderLength + 2 * ProbeQuantity + modbus::CrcLength;

// Format leaves baud at 0, so the rate is passed in separately; the result feeds the wire-time and
// time-out calculations.
RtuPort lineAt(int baud, const DriveScan::Format &format)
{
    RtuPort line;
    line.baud = baud;
    line.dataBits = quint8(format.settings.dataBits);
    line.stopBits = quint8(format.settings.stopBits);
    line.parity = format.settings.parity;
    return line;
}

// The silence that ends a frame: 3.5 characters (4 here), at least 1 ms.
qint64 silenceUs(const RtuPort &line)
{
    // Port read time-outs are whole milliseconds, so a shorter silence at a fast rate could not be
    // waited for.
    return qMax<qint64>(CModbus::wireTimeUs(line, 4), 1000);
}

} // namespace

QVector<int> DriveScan::defaultBauds()
{
    return {9600, 19200, 38400, 57600, 115200};
}

QStringList DriveScan::defaultFormats()
{
    return {QStringLiteral("8N1"), QStringLiteral("8E1"), QStringLiteral("8O1"), QStringLiteral("8N2")};
}

// Only the four listed names pass the check, so name always has three characters here. For "8e1"
// the result is "8E1", parity 'E' and stopBits 1. run fills in baud for each rate.
bool DriveScan::parseFormat(const QString &text, Format *format)
{
    const QString name = text.trimmed().toUpper();
    if (!defaultFormats().contains(name))
        return false;
    format->name = name;
    format->settings.baud = 0;
    format->settings.dataBits = 8;
    format->settings.parity = name.at(1).toLatin1();
    format->settings.stopBits = name.at(2).digitValue();
    return true;
}

// Empty items are skipped, so "9600,,19200" gives two rates; duplicates are kept once, in
// first-seen order. A bad item returns false with the earlier rates left in bauds, and text with
// no items gives "no rate given".
bool DriveScan::parseBauds(const QString &text, QVector<int> *bauds, QString *why)
{
    bauds->clear();
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int baud = item.trimmed().toInt(&ok);
        if (!ok || !SerialPort::isStandardBaud(baud)) {
            *why = QStringLiteral("%1 is not a rate a port can be set to (e.g. 9600,19200,38400,57600,115200)").arg(item);
            return false;
        }
        if (!bauds->contains(baud))
            bauds->append(baud);
    }
    if (bauds->isEmpty())
        *why = QStringLiteral("no rate given");
    return !bauds->isEmpty();
}

// Works like parseBauds: names are stored normalised, so "8n1,8N1" yields one entry.
bool DriveScan::parseFormats(const QString &text, QStringList *formats, QString *why)
{
    formats->clear();
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        Format f;
        if (!parseFormat(item, &f)) {
            *why = QStringLiteral("%1 is not one of 8N1, 8E1, 8O1, 8N2").arg(item);
            return false;
        }
        if (!formats->contains(f.name))
            formats->append(f.name);
    }
    if (formats->isEmpty())
        *why = QStringLiteral("no format given");
    return !formats->isEmpty();
}

bool DriveScan::parseStations(const QString &text, int *first, int *last)
{
    // One to three digits, so "0" or "999" match here and are rejected by the range check below.
    static const QRegularExpression range(QStringLiteral("^\\s*(\\d{1,3})\\s*(?:-\\s*(\\d{1,3})\\s*)?$"));
    const QRegularExpressionMatch m = range.match(text);
    if (!m.hasMatch())
        return false;
    const int a = m.captured(1).toInt();
    // A single number is a one-station range: "5" gives first and last 5.
    const int b = m.captured(2).isEmpty() ? a : m.captured(2).toInt();
    if (a < modbus::MinSlave || b > modbus::MaxSlave || a > b)
        return false;
    *first = a;
    *last = b;
    return true;
}

// Uses the short ProbeMarginMs instead of the link's own margin; this is what keeps the sweep
// fast.
qint64 DriveScan::probeTimeoutUs(int baud, const Format &format)
{
    return CModbus::responseTimeoutUs(lineAt(baud, format), ProbeRequestLength, ProbeReplyLength, ProbeMarginMs);
}

int DriveScan::probeCount(const Options &o)
{
    // Skipped formats are counted as well; run adds their stations to done so progress still
    // reaches total.
    return o.bauds.size() * o.formats.size() * (o.lastStation - o.firstStation + 1);
}

// Adds only the first-pass waits; drains and the re-asks of late stations are not included, and
// the total is truncated to whole milliseconds.
qint64 DriveScan::estimateMs(const Options &o)
{
    qint64 us = 0;
    for (int baud : o.bauds) {
        for (const QString &name : o.formats) {
            Format f;
            if (parseFormat(name, &f))
                us += probeTimeoutUs(baud, f) * (o.lastStation - o.firstStation + 1);
        }
    }
    return us / 1000;
}

QVector<int> DriveScan::answersIn(const quint8 *bytes, int length)
{
    QVector<int> stations;
    // Needs at least an exception reply's length left. A full probe reply is tried first
    // (function, byte count 4, CRC); if that fails, an exception reply is tried. On a match the
    // scan jumps past the frame, otherwise it moves one byte on.
    for (int at = 0; at + modbus::ExceptionReplyLength <= length;) {
        const quint8 *frame = bytes + at;
        int size = 0;
        if (at + ProbeReplyLength <= length && frame[1] == modbus::ReadHoldingRegisters && frame[2] == 2 * ProbeQuantity &&
            modbus::crcMatches(frame, ProbeReplyLength))
            size = ProbeReplyLength;
        else if (frame[1] == (modbus::ReadHoldingRegisters | modbus::ExceptionFlag) &&
                 modbus::crcMatches(frame, modbus::ExceptionReplyLength))
            size = modbus::ExceptionReplyLength;
        // A frame with a good CRC but a station outside the valid range is treated as noise.
        if (size && frame[0] >= modbus::MinSlave && frame[0] <= modbus::MaxSlave) {
            if (!stations.contains(frame[0]))
                stations.append(frame[0]);
            at += size;
        } else {
            ++at;
        }
    }
    return stations;
}

void DriveScan::add(int station, int baud, const Format &format, qint64 answerUs, bool late)
{
    // A station re-asked after it was already found at this rate and format is reported only once.
    for (const Found &d : qAsConst(m_drives)) {
        if (d.station == station && d.baud == baud && d.format == format.name)
            return;
    }
    Found d;
    d.station = station;
    d.baud = baud;
    d.format = format.name;
    // Rounded up: 1500 µs gives 2 ms, 1 µs gives 1 ms.
    d.answerMs = int((answerUs + 999) / 1000);
    d.late = late;
    m_drives.append(d);
    if (found)
        found(d);
    if (late && note)
        note(QStringLiteral("%1 answers late, %2 ms after the request: the link's answer time-out must be longer")
                 .arg(d.text())
                 .arg(d.answerMs));
}

void DriveScan::drain(qint64 firstWaitUs, qint64 quietUs, QVector<int> *late)
{
    // Whatever keeps coming for longer than this is noise, not answers.
    constexpr qint64 DrainLimitUs = 200000;
    quint8 bytes[4 * modbus::MaxFrameLength];
    // Carried bytes go first, so a frame cut off at the last probe's deadline is joined with its
    // rest.
    int n = m_carry.size();
    std::memcpy(bytes, m_carry.constData(), size_t(n));
    m_carry.clear();
    const qint64 start = nowUs();
    qint64 waitUs = firstWaitUs;
    for (;;) {
        // When less than a frame's room is left, the buffer is scanned and only its last
        // ProbeReplyLength-1 bytes are kept. A complete reply is one byte longer, so it would
        // already have been found, while the start of one survives.
        if (n > int(sizeof bytes) - modbus::MaxFrameLength) {
            // Looked through, all but what may be the start of an answer.
            for (int station : answersIn(bytes, n)) {
                if (late && !late->contains(station))
                    late->append(station);
            }
            std::memmove(bytes, bytes + n - (ProbeReplyLength - 1), ProbeReplyLength - 1);
            n = ProbeReplyLength - 1;
        }
        // The first read waits firstWaitUs, later reads wait quietUs; a read that returns nothing
        // means the line has gone quiet.
        const int got = m_port->read(bytes + n, int(sizeof bytes) - n, int((waitUs + 999) / 1000));
        if (got <= 0)
            break;
        n += got;
        // Caps a drain on a line that never goes quiet at DrainLimitUs, or at firstWaitUs if that
        // is longer.
        if (nowUs() - start > qMax(firstWaitUs, DrainLimitUs))
            break;
        waitUs = quietUs;
    }
    for (int station : answersIn(bytes, n)) {
        if (late && !late->contains(station))
            late->append(station);
    }
}

bool DriveScan::probe(int station, int baud, const Format &format, qint64 timeoutUs, QVector<int> *late, bool lateAsk)
{
    SerialPort &port = *m_port;
    const RtuPort line = lineAt(baud, format);
    quint8 request[modbus::MaxFrameLength + modbus::CrcLength];
    const int length = modbus::buildReadRequest(request, station, regmap::parameterAddress(0, 0), ProbeQuantity);
    // What came since the last probe may be a late answer; and a master
    // does not talk over an answer still arriving.
    const qint64 quietUs = silenceUs(line);
    // A first wait of 0 takes what is already buffered, then keeps reading until the line has been
    // silent for quietUs.
    drain(0, quietUs, late);
    if (port.write(request, modbus::appendCrc(request, length)) < 0)
        return false;
    const qint64 sent = nowUs();
    qint64 deadline = sent + timeoutUs;
    quint8 reply[modbus::MaxFrameLength];
    int received = 0;
    for (;;) {
        qint64 left = deadline - nowUs();
        // An answer being heard is heard to its end.
        if (left <= 0 && received > 0)
            left = quietUs;
        if (left <= 0)
            return false;
        // replyLength gives the expected total from the bytes received so far. Reading only up to
        // that, and at least one byte, leaves anything after the reply in the port for the next
        // drain.
        const int want = qMax(1, modbus::replyLength(request, length, reply, received) - received);
        const int n = port.read(reply + received, qMin(want, int(sizeof reply) - received), int((left + 999) / 1000));
        if (n < 0)
            return false;
        // A read that returns nothing before the deadline just loops; only one after the deadline
        // ends the probe.
        if (n == 0 && deadline <= nowUs()) {
            // What came of a frame goes to the next look through the input.
            m_carry = QByteArray(reinterpret_cast<const char *>(reply), received);
            return false;
        }
        received += n;
        while (received > 0) {
            const int result = modbus::checkReply(request, length, reply, received);
            if (result == modbus::ReplyIncomplete)
                break;
            // A refusal (exception reply) proves a drive is there just as much as data does.
            if (result >= 0 || result == modbus::ReplyRejected) {
                const qint64 wire = CModbus::wireTimeUs(line, ProbeRequestLength + received);
                // Time from the write, less the wire time of request and reply at this line's
                // rate; clamped at 0.
                const qint64 answerUs = qMax<qint64>(0, nowUs() - sent - wire);
                // Asked again, a station whose answer only came after another's
                // is not late; one slower than a probe's wait is.
                add(station, baud, format, answerUs, lateAsk && answerUs + wire > probeTimeoutUs(baud, format));
                return true;
            }
            if (result == modbus::ReplyOtherStation && reply[0] >= modbus::MinSlave && reply[0] <= modbus::MaxSlave) {
                if (late && !late->contains(reply[0]))
                    late->append(reply[0]);
                // That answer held the line; this station's can only follow it.
                deadline = qMax(deadline, nowUs() + timeoutUs);
                received = 0;
                break;
            }
            // Noise at a wrong rate, or a frame heard from its middle: look
            // again one byte on.
            std::memmove(reply, reply + 1, size_t(--received));
        }
    }
}

bool DriveScan::run(const Options &o, const std::atomic<bool> &cancel, QString *error)
{
    m_drives.clear();
    m_carry.clear();
    m_cancelled = false;
    if (!m_port)
        m_port = SerialPort::createSystemPort();
    SerialPort &port = *m_port;
    // Settings are saved before any change so that restoreSettings at the end can give the port
    // back as it was.
    if (!port.open(o.device) || !port.saveSettings()) {
        *error = QStringLiteral("port %1: %2").arg(o.device, port.errorString());
        port.close();
        return false;
    }
    const qint64 start = nowUs();
    const int total = probeCount(o);
    QStringList noted;
    int done = 0;
    for (int baud : o.bauds) {
        for (const QString &name : o.formats) {
            Format format;
            if (!parseFormat(name, &format))
                continue;
            SerialSettings asked = format.settings;
            asked.baud = baud;
            SerialSettings held;
            QString skip;
            if (!port.applySettings(asked))
                skip = port.errorString();
            else if (port.currentSettings(&held) && (held.parity != asked.parity || held.stopBits != asked.stopBits))
                skip = QStringLiteral("the port does not keep it (a pseudo-terminal keeps no parity)");
            const int stations = o.lastStation - o.firstStation + 1;
            if (!skip.isEmpty()) {
                // Said once for a format the port cannot take at any rate.
                const QString text = QStringLiteral("%1 cannot be set on %2: %3; skipped").arg(name, o.device, skip);
                // The same reason repeats at every rate, so it is noted only once.
                if (note && !noted.contains(text))
                    note(text);
                noted << text;
                done += stations;
                continue;
            }
            const qint64 timeoutUs = probeTimeoutUs(baud, format);
            QVector<int> late;
            for (int station = o.firstStation; station <= o.lastStation; ++station) {
                // Cancel is checked before every probe; the flag then breaks both outer loops.
                if (cancel.load()) {
                    m_cancelled = true;
                    break;
                }
                if (progress)
                    progress(done, total, QStringLiteral("%1 %2 station %3").arg(baud).arg(name).arg(station));
                // The result is not needed here: add has already recorded a drive that answered.
                probe(station, baud, format, timeoutUs, &late, false);
                ++done;
            }
            if (m_cancelled)
                break;
            // A late answer to the last probe, and the stations that answered
            // late, asked again with the link's own time-out.
            const qint64 full = CModbus::responseTimeoutUs(lineAt(baud, format), ProbeRequestLength, ProbeReplyLength);
            drain(full, full, &late);
            for (int station : qAsConst(late)) {
                if (station >= o.firstStation && station <= o.lastStation && !cancel.load())
                    probe(station, baud, format, qMax<qint64>(full, 500000), nullptr, true);
            }
        }
        if (m_cancelled)
            break;
    }
    if (progress && !m_cancelled)
        progress(total, total, QString());
    m_elapsedMs = (nowUs() - start) / 1000;
    if (note && !m_cancelled)
        note(QStringLiteral("swept %1 probes in %2 s, estimated %3 s")
                 .arg(total)
                 .arg(m_elapsedMs / 1000.0, 0, 'f', 1)
                 .arg(estimateMs(o) / 1000.0, 0, 'f', 1));
    // Reached after cancellation too, so the port is always restored and closed on a run that
    // opened it.
    port.restoreSettings();
    port.close();
    return true;
}
