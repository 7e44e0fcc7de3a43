/*
 * Reads and writes the link settings kept in a config file of bracketed sections, and turns them
 * into a ComDis connection. read resets the object, fills the option lists from five required
 * sections, takes the first of each as the default choice, lets an optional [ComMode] start on
 * CAN, and finally applies the saved [LinkChoice] items, so the last saved choice beats every
 * default. Each flaw becomes a Problem with its section and, where found, a 1-based line, and read
 * still fills what it can. save rewrites only the [LinkTiming] and [LinkChoice] sections and keeps
 * every other line.
 */
#include "linksettings.h"

#include "basefun.h"
#include "comdis.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace {

// read parses both sections and save searches for both headers, dropping and rewriting exactly
// these two sections.
const QString LinkTimingSection = QStringLiteral("[LinkTiming]");
const QString LinkChoiceSection = QStringLiteral("[LinkChoice]");

// The 1-based number of the first line from `from` (0-based) that holds
// `needle` (case-insensitive, as the section readers find headers); 0 when
// none does.
int lineOf(const QStringList &lines, const QString &needle, int from = 0)
{
    // A negative start is clamped to the first line; the result is 1-based so that 0 can mean
    // none, e.g. needle "[x]" in {"a", "[X]"} gives 2.
    for (int i = qMax(0, from); i < lines.size(); ++i) {
        if (lines.at(i).contains(needle, Qt::CaseInsensitive))
            return i + 1;
    }
    return 0;
}

// The line of an item of the section whose header is on `headerLine`.
int itemLine(const QStringList &lines, int headerLine, const QString &item)
{
    // headerLine is 1-based, so as a 0-based start it begins the search on the line after the
    // header; an item whose text is not found there is charged to the header line.
    const int at = lineOf(lines, item, headerLine);
    return at ? at : headerLine;
}

// "key=value" items; false when an item has no '='.
bool splitItem(const QString &item, QString *key, QString *value)
{
    // Splits at the first '=', so a value may hold more of them; " Timeout = 500 " gives key
    // "timeout" and value "500". Keys are lower-cased, values keep their case.
    const int eq = item.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    *key = item.left(eq).trimmed().toLower();
    *value = item.mid(eq + 1).trimmed();
    return true;
}

} // namespace

QString LinkSettings::protocolName(Protocol protocol)
{
    // An out-of-range protocol value gives an empty name, since value() answers a default string.
    return protocolNames().value(int(protocol));
}

QStringList LinkSettings::protocolNames()
{
    // The order is what maps names to Protocol: protocolName indexes by int(protocol) and
    // readChoice casts a found index back, so the list has to follow the enum's order.
    return {QStringLiteral("Modbus-RTU"), QStringLiteral("AutoCAN"), QStringLiteral("KeyBus"),
            QStringLiteral("Modbus-TCP")};
}

LinkSettings::DataFormat LinkSettings::DataFormat::parse(const QString &item)
{
    // Fields are split at '-': "X-8-1-E" gives name "X", 8 data bits, 1 stop bit and parity 'E'. A
    // missing or non-numeric field gives 0, a missing parity '\0'.
    const QStringList fields = item.split(QLatin1Char('-'));
    const auto field = [&fields](int i) { return i < fields.size() ? fields.at(i) : QString(); };
    DataFormat f;
    f.name = field(0);
    f.dataBits = field(1).toInt();
    f.stopBits = field(2).toInt();
    const QString parity = field(3);
    f.parity = parity.isEmpty() ? '\0' : parity.at(0).toLatin1();
    return f;
}

QString LinkSettings::Problem::toString() const
{
    return line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(text) : text;
}

QString LinkSettings::describe(const QList<Problem> &problems, const QString &section)
{
    QStringList texts;
    for (const Problem &p : problems) {
        // An empty section asks for every problem; otherwise only those of that section, matched
        // case-insensitively, one a line.
        if (section.isEmpty() || p.section.compare(section, Qt::CaseInsensitive) == 0)
            texts << p.toString();
    }
    return texts.join(QLatin1Char('\n'));
}

LinkSettings::Read LinkSettings::read(const QString &fileName, QList<Problem> *problems)
{
    *this = LinkSettings();
    problems->clear();
    QString text;
    QString fileProblem;
    const basefun::ConfigRead read = basefun::ReadConfigText(fileName, text, &fileProblem);
    if (read != basefun::ConfigRead::Ok) {
        problems->append({QString(), 0, fileProblem});
        return read == basefun::ConfigRead::Missing ? Read::Missing : Read::Unreadable;
    }

    // The split lines only serve to find line numbers; the section readers parse the same text
    // through the stream.
    const QStringList lines = text.split(QLatin1Char('\n'));
    QTextStream in(&text, QIODevice::ReadOnly);
    const auto problem = [problems](const QString &section, int line, const QString &what) {
        problems->append({section, line, what});
    };
    // An optional section: its items, or none (a broken one is a problem).
    const auto optional = [&](const QString &section, QStringList *items) {
        // Answers the header's line, which the caller uses both as "present" and as the start for
        // item lines, or 0 when the section is absent. The items are kept, minus empty ones, even
        // when the reader reports a problem.
        if (!basefun::HasSection(in, section))
            return 0;
        const int header = lineOf(lines, section);
        QString readerProblem;
        if (basefun::ReadStringList(in, section, *items, &readerProblem) < 0)
            problem(section, header, readerProblem);
        items->removeAll(QString());
        return header;
    };
    // Empty items ("{}", a trailing comma) are no choices and are dropped.
    const auto required = [&](const char *name, QStringList &out, const char *what) {
        const QString section = QLatin1String(name);
        QString readerProblem;
        if (basefun::ReadStringList(in, section, out, &readerProblem) < 0) {
            out.clear();
            if (basefun::HasSection(in, section))
                problem(section, lineOf(lines, section), readerProblem);
            else
                problem(section, 0, QStringLiteral("no %1 section (%2)").arg(section, QLatin1String(what)));
            return;
        }
        out.removeAll(QString());
        // A section whose items were all empty counts as listing nothing.
        if (out.isEmpty())
            problem(section, lineOf(lines, section), QStringLiteral("no %1 in %2").arg(QLatin1String(what), section));
    };

    // Optional: without it the link starts as Modbus-RTU.
    QStringList comMode;
    // No problem sink is passed, so a broken [ComMode] adds no problem; only a first item exactly
    // "CAN", case-sensitive, starts on CAN.
    basefun::ReadStringList(in, QStringLiteral("[ComMode]"), comMode, nullptr);
    comMode.removeAll(QString());
    startsWithCan = !comMode.isEmpty() && comMode.first() == QLatin1String("CAN");
    // Optional too: older files have none, and the defaults serve.
    QStringList items;
    // Timing problems are collected but do not stop the rest of the read.
    if (const int header = optional(LinkTimingSection, &items))
        readTiming(items, header, lines, problems);

    required("[INV_Series]", series, "drive series");
    required("[Rs485BandRate]", serialRates, "baud rate");
    required("[CanBandRate]", canRates, "CAN baud rate");
    required("[Rs485DataFormate]", dataFormats, "data format");
    required("[Rs485Port]", serialPorts, "serial port");

    // value(0) gives an empty text for an empty list, which isComplete later refuses for the
    // series.
    chosenSeries = series.value(0);
    canRate = canRates.value(0);
    // The order sets the precedence: serial defaults first, then the CAN start overrides protocol
    // and station, then [LinkChoice] overrides both.
    chooseSerialDefaults();
    if (startsWithCan) {
        protocol = AutoCan;
        station = 1;
    }
    items.clear();
    if (const int header = optional(LinkChoiceSection, &items))
        readChoice(items, header, lines, problems);
    // Any problem, even from an optional section, makes the result Incomplete while the fields
    // still hold what was read.
    return problems->isEmpty() ? Read::Ok : Read::Incomplete;
}

void LinkSettings::readTiming(const QStringList &items, int headerLine, const QStringList &lines,
                              QList<Problem> *problems)
{
    for (const QString &item : items) {
        QString key;
        QString text;
        bool ok = splitItem(item, &key, &text);
        // An item without '=' leaves the text empty, so toInt fails and ok is false whatever
        // splitItem answered.
        const int value = text.toInt(&ok);
        int *target = key == QLatin1String("timeout")   ? &timing.timeoutMs
                      : key == QLatin1String("retries") ? &timing.retries
                      : key == QLatin1String("gap")     ? &timing.gapMs
                                                        : nullptr;
        // An unknown key falls to the gap maximum here, but the null target refuses it below
        // anyway.
        const int maximum = target == &timing.timeoutMs ? LinkTiming::MaxTimeoutMs
                            : target == &timing.retries ? LinkTiming::MaxRetries
                                                        : LinkTiming::MaxGapMs;
        // A refused item keeps the earlier value, e.g. "timeout=-1" leaves the default; good items
        // still apply, and a repeated key takes its last value.
        if (!target || !ok || value < 0 || value > maximum) {
            problems->append({LinkTimingSection, itemLine(lines, headerLine, item),
                              QStringLiteral("[LinkTiming] item \"%1\": give timeout=MS (0..%2), retries=N (0..%3) or "
                                             "gap=MS (0..%4)")
                                  .arg(item)
                                  .arg(LinkTiming::MaxTimeoutMs)
                                  .arg(LinkTiming::MaxRetries)
                                  .arg(LinkTiming::MaxGapMs)});
            continue;
        }
        *target = value;
    }
}

void LinkSettings::readChoice(const QStringList &items, int headerLine, const QStringList &lines,
                              QList<Problem> *problems)
{
    for (const QString &item : items) {
        QString key;
        QString value;
        bool ok = splitItem(item, &key, &value);
        if (ok && key == QLatin1String("protocol")) {
            // Names match exactly and case-sensitively, so "modbus-rtu" is refused.
            const int at = protocolNames().indexOf(value);
            ok = at >= 0;
            if (ok)
                protocol = Protocol(at);
        } else if (ok && (key == QLatin1String("station") || key == QLatin1String("tcpport"))) {
            const int number = value.toInt(&ok);
            const bool isStation = key == QLatin1String("station");
            // "station=300" is refused and the station keeps its default, 5, or 1 on a CAN start.
            ok = ok && number >= (isStation ? 0 : 1) && number <= (isStation ? 255 : 65535);
            if (ok)
                (isStation ? station : tcpPort) = number;
        } else if (ok) {
            // The text keys are taken as given, unchecked and possibly empty; an unknown key is a
            // problem.
            QString *target = key == QLatin1String("series")    ? &chosenSeries
                              : key == QLatin1String("port")    ? &port
                              : key == QLatin1String("baud")    ? &rate
                              : key == QLatin1String("format")  ? &format
                              : key == QLatin1String("host")    ? &host
                              : key == QLatin1String("canrate") ? &canRate
                                                                : nullptr;
            ok = target != nullptr;
            if (ok)
                *target = value;
        }
        if (!ok)
            problems->append({LinkChoiceSection, itemLine(lines, headerLine, item),
                              QStringLiteral("[LinkChoice] item \"%1\": give protocol=%2, series=, port=, baud=, "
                                             "format=, station=N (0..255), host=, tcpport=N (1..65535) or canrate=")
                                  .arg(item, protocolNames().join(QLatin1Char('|')))});
    }
}

bool LinkSettings::save(const QString &fileName, QString *error) const
{
    QString text;
    QString problem;
    const basefun::ConfigRead read = basefun::ReadConfigText(fileName, text, &problem);
    // A missing file is no error: the sections are written after an empty text. An unreadable or
    // too big file stops the save before anything is written.
    if (read == basefun::ConfigRead::Unreadable || read == basefun::ConfigRead::TooBig) {
        *error = problem;
        return false;
    }
    // The sections this writes are dropped where they stand, header to
    // closing brace; everything else stays line for line.
    QStringList kept;
    const QStringList lines = text.split(QLatin1Char('\n'));
    bool inOwn = false;
    bool inBlock = false;
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        // Headers are matched on the whole trimmed line, case-insensitively, and only while no
        // section is being dropped.
        if (!inOwn && (trimmed.compare(LinkTimingSection, Qt::CaseInsensitive) == 0 ||
                       trimmed.compare(LinkChoiceSection, Qt::CaseInsensitive) == 0)) {
            inOwn = true;
            inBlock = false;
            continue;
        }
        if (inOwn) {
            // Blank lines between a header and its '{' are dropped; the line holding '}' is
            // dropped too and ends the section, so a one-line block such as the "{timeout=...}"
            // written below opens and closes on the same line.
            if (line.contains(QLatin1Char('{')))
                inBlock = true;
            if (inBlock && line.contains(QLatin1Char('}'))) {
                inOwn = false;
                continue;
            }
            if (inBlock || trimmed.isEmpty())
                continue;
            inOwn = false; // a header without a block: it ends here
        }
        kept << line;
    }
    // Trailing blank lines are cut so repeated saves do not pile them up before the rewritten
    // sections.
    while (!kept.isEmpty() && kept.last().trimmed().isEmpty())
        kept.removeLast();
    const auto item = [](const char *key, const QString &value) { return QLatin1String(key) + '=' + value; };
    // Every choice is written, empty ones too, under the keys readChoice reads back.
    const QStringList choice{item("protocol", protocolName(protocol)), item("series", chosenSeries),
                             item("port", port),           item("baud", rate),
                             item("format", format),       item("station", QString::number(station)),
                             item("host", host),           item("tcpport", QString::number(tcpPort)),
                             item("canrate", canRate)};
    // Both sections go at the end; the choice block puts one item a line, and the final empty
    // entry ends the file with a newline.
    kept << QString() << LinkTimingSection
         << QStringLiteral("{timeout=%1, retries=%2, gap=%3}").arg(timing.timeoutMs).arg(timing.retries).arg(timing.gapMs)
         << QString() << QStringLiteral("; the choices last applied in the settings dialog") << LinkChoiceSection
         << QLatin1Char('{') + choice.join(QStringLiteral(",\n")) + QLatin1Char('}') << QString();

    // QSaveFile writes to a temporary file and replaces the old one only on commit, so a failed
    // write leaves the previous file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(kept.join(QLatin1Char('\n')).toUtf8()) < 0 ||
        !file.commit()) {
        *error = QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath()) + QStringLiteral(": ") +
                 file.errorString();
        return false;
    }
    return true;
}

int LinkSettings::defaultPortIndex() const
{
    const int listed = serialPorts.size();
    // The second listed port when there are two or more, the first when there is one, and -1 with
    // none, which value() turns into an empty port.
    return listed >= 2 ? 1 : listed - 1;
}

void LinkSettings::chooseSerialDefaults()
{
    port = serialPorts.value(defaultPortIndex());
    // value() gives an empty rate when fewer rates are listed than DefaultRateIndex needs.
    rate = serialRates.value(DefaultRateIndex);
    format = dataFormats.value(0);
    station = 5;
}

bool LinkSettings::isComplete() const
{
    // A series is always needed, a port only when isSerial() holds, and a non-blank host only on
    // Modbus-TCP.
    return !chosenSeries.isEmpty() && (!isSerial() || !port.isEmpty()) &&
           (protocol != ModbusTcp || !host.trimmed().isEmpty());
}

QString LinkSettings::tcpAddress() const
{
    const QString h = host.trimmed();
    // An IPv6 address goes in brackets before the port.
    return QString::fromLatin1(h.contains(QLatin1Char(':')) ? "[%1]:%2" : "%1:%2").arg(h).arg(tcpPort);
}

int LinkSettings::comDisProtocol() const
{
    // ModbusRtu, and any value outside the enum, fall through to RTU.
    switch (protocol) {
    case AutoCan:
        return ComDis::CanProtocol;
    case KeyBus:
        return ComDis::KeyBusProtocol;
    case ModbusTcp:
        return ComDis::ModbusTcpProtocol;
    case ModbusRtu:
        break;
    }
    return ComDis::ModbusRtuProtocol;
}

QString LinkSettings::driveName() const
{
    switch (protocol) {
    case AutoCan:
        // A CAN link has no port or station to name.
        return ComDis::DriveName(ComDis::CanProtocol, QString(), 0);
    case ModbusTcp:
        return ComDis::DriveName(ComDis::ModbusTcpProtocol, tcpAddress(), station);
    default:
        return ComDis::DriveName(comDisProtocol(), port, station);
    }
}

bool LinkSettings::open(ComDis &dis) const
{
    // CAN opens without the timing; every other protocol gets it before the protocol is set.
    if (protocol == AutoCan)
        return dis.OpenCan();
    dis.SetLinkTiming(timing);
    if (protocol == ModbusTcp)
        return dis.SetProtocal(tcpAddress().toLocal8Bit(), 0, 'N', 8, 1, station, ComDis::ModbusTcpProtocol, 5);
    // The baud text goes through toInt, so a non-numeric rate gives 0, and the format's fields
    // come from DataFormat::parse.
    const DataFormat f = DataFormat::parse(format);
    return dis.SetProtocal(port.toLocal8Bit(), rate.toInt(), f.parity, f.dataBits, f.stopBits, station,
                           comDisProtocol(), 5);
}
