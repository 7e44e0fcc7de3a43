#include "drivescan.h"

#include "cmodbus.h"
#include "modbusframe.h"
#include "registermap.h"

#include <QRegularExpression>

#include <chrono>
#include <cstring>

namespace {

qint64 nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// The probe: parameter 00:00, one register pair.
constexpr int ProbeQuantity = 2;
constexpr int ProbeRequestLength = modbus::ReadRequestLength + modbus::CrcLength;
constexpr int ProbeReplyLength = modbus::ReadReplyHeaderLength + 2 * ProbeQuantity + modbus::CrcLength;

RtuPort lineAt(int baud, const DriveScan::Format &format)
{
    RtuPort line;
    line.baud = baud;
    line.dataBits = quint8(format.settings.dataBits);
    line.stopBits = quint8(format.settings.stopBits);
    line.parity = format.settings.parity;
    return line;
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
    static const QRegularExpression range(QStringLiteral("^\\s*(\\d{1,3})\\s*(?:-\\s*(\\d{1,3})\\s*)?$"));
    const QRegularExpressionMatch m = range.match(text);
    if (!m.hasMatch())
        return false;
    const int a = m.captured(1).toInt();
    const int b = m.captured(2).isEmpty() ? a : m.captured(2).toInt();
    if (a < modbus::MinSlave || b > modbus::MaxSlave || a > b)
        return false;
    *first = a;
    *last = b;
    return true;
}

qint64 DriveScan::probeTimeoutUs(int baud, const Format &format)
{
    return CModbus::responseTimeoutUs(lineAt(baud, format), ProbeRequestLength, ProbeReplyLength, ProbeMarginMs);
}

int DriveScan::probeCount(const Options &o)
{
    return o.bauds.size() * o.formats.size() * (o.lastStation - o.firstStation + 1);
}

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

void DriveScan::add(int station, int baud, const Format &format)
{
    for (const Found &d : qAsConst(m_drives)) {
        if (d.station == station && d.baud == baud && d.format == format.name)
            return;
    }
    Found d;
    d.station = station;
    d.baud = baud;
    d.format = format.name;
    m_drives.append(d);
    if (found)
        found(d);
}

bool DriveScan::probe(int station, int baud, const Format &format, qint64 timeoutUs, QVector<int> *late)
{
    SerialPort &port = *m_port;
    quint8 request[modbus::MaxFrameLength + modbus::CrcLength];
    const int length = modbus::buildReadRequest(request, station, regmap::parameterAddress(0, 0), ProbeQuantity);
    port.discardInput();
    if (port.write(request, modbus::appendCrc(request, length)) < 0)
        return false;
    const qint64 deadline = nowUs() + timeoutUs;
    quint8 reply[modbus::MaxFrameLength];
    int received = 0;
    for (;;) {
        const qint64 left = deadline - nowUs();
        if (left <= 0)
            return false;
        const int want = qMax(1, modbus::replyLength(request, length, reply, received) - received);
        const int n = port.read(reply + received, qMin(want, int(sizeof reply) - received), int((left + 999) / 1000));
        if (n < 0)
            return false;
        received += n;
        const int result = modbus::checkReply(request, length, reply, received);
        if (result == modbus::ReplyIncomplete)
            continue;
        if (result >= 0 || result == modbus::ReplyRejected) {
            add(station, baud, format);
            return true;
        }
        if (result == modbus::ReplyOtherStation && late && reply[0] >= modbus::MinSlave && reply[0] <= modbus::MaxSlave &&
            !late->contains(reply[0]))
            late->append(reply[0]);
        // Noise at a wrong rate, or another station's frame: start afresh
        // on what follows.
        received = 0;
    }
}

bool DriveScan::run(const Options &o, const std::atomic<bool> &cancel, QString *error)
{
    m_drives.clear();
    m_cancelled = false;
    if (!m_port)
        m_port = SerialPort::createSystemPort();
    SerialPort &port = *m_port;
    if (!port.open(o.device) || !port.saveSettings()) {
        *error = QStringLiteral("port %1: %2").arg(o.device, port.errorString());
        port.close();
        return false;
    }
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
                if (note && !noted.contains(text))
                    note(text);
                noted << text;
                done += stations;
                continue;
            }
            const qint64 timeoutUs = probeTimeoutUs(baud, format);
            QVector<int> late;
            for (int station = o.firstStation; station <= o.lastStation; ++station) {
                if (cancel.load()) {
                    m_cancelled = true;
                    break;
                }
                if (progress)
                    progress(done, total, QStringLiteral("%1 %2 station %3").arg(baud).arg(name).arg(station));
                probe(station, baud, format, timeoutUs, &late);
                ++done;
            }
            if (m_cancelled)
                break;
            // A late answer to the last probe, and the stations that answered
            // late, asked again with the link's own time-out.
            const qint64 full = CModbus::responseTimeoutUs(lineAt(baud, format), ProbeRequestLength, ProbeReplyLength);
            quint8 tail[modbus::MaxFrameLength];
            int n = 0;
            for (const qint64 until = nowUs() + full; n < ProbeReplyLength && nowUs() < until;) {
                const int got = port.read(tail + n, ProbeReplyLength - n, int((until - nowUs() + 999) / 1000));
                if (got < 0)
                    break;
                n += got;
            }
            if (n >= ProbeReplyLength && modbus::crcMatches(tail, ProbeReplyLength) && tail[0] >= modbus::MinSlave &&
                tail[0] <= modbus::MaxSlave && !late.contains(tail[0]))
                late.append(tail[0]);
            for (int station : qAsConst(late)) {
                if (station >= o.firstStation && station <= o.lastStation && !cancel.load())
                    probe(station, baud, format, qMax<qint64>(full, 500000), nullptr);
            }
        }
        if (m_cancelled)
            break;
    }
    if (progress && !m_cancelled)
        progress(total, total, QString());
    port.restoreSettings();
    port.close();
    return true;
}
