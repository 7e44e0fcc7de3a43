/*
 * Turns the command line into a checked Options. parseOptions reads each option in turn, checks
 * its range or form, and stops at the first bad one after printing the reason through fail.
 * Because a fault that names a station must name one of o->slaves, --slave is parsed before any
 * --fault. Once every option is read, the last checks reject combinations a serve loop cannot
 * play: several stations or per-station faults with --keybus or --can, and line faults, pacing or
 * --strict-line with --tcp. anyFault searches shared and per-station faults alike.
 */
#include "options.h"

#include "keybusframe.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <cstdio>

namespace sim {
namespace {

constexpr int MaxLinkLength = 15;

const char *const Description =
    "Plays drives of a series catalogue as Modbus-RTU slaves on a pseudo-terminal.\n"
    "The master opens the link NAME (made in the working directory, removed again on\n"
    "SIGINT/SIGTERM) like any serial port.\n\n"
    "--slave 1,2,3 (or 1-3) puts several drives on the one line, each with its own\n"
    "parameters, motor and faults; the k-th of the list starts its motor k times\n"
    "--stagger ms after the first, so that their ramps differ. A request to a\n"
    "station not played gets no answer. Answers never overlap: one that falls due\n"
    "while another is on the line follows it after a 3.5-character silence.\n\n"
    "Register map: parameter (g, i) of the catalogue is the register pair at\n"
    "0x8000 + g*0x100 + i, high word first, starting at its default. Functions 0x03\n"
    "and 0x10; exception 02 for an address not held, 03 for a quantity out of range,\n"
    "01 for another function. Scope requests (0x40) sample any parameter: a stored\n"
    "one with its decimal places as format byte, or the motor model in the monitor\n"
    "group: index 0 output frequency (0.01 Hz), 1 set point (0.01 Hz, writable, 50 Hz\n"
    "at start), 2 current (0.001 A), 3 bus voltage (0.1 V), 4 speed (rpm).\n"
    "A catalogue section [TableAddr] {address} makes a 48-register write at that\n"
    "address a table download: its 24 values (12 X, 12 Y) are printed after the\n"
    "station (\"station 5: table X: ...\") and kept, and function 0x03 reads them back\n"
    "(zeros before the first download).\n\n"
    "Faults (repeatable): drop:N leave every Nth request unanswered; crc:N corrupt\n"
    "every Nth reply's CRC; split:N write replies in pieces of N bytes, 20 ms apart;\n"
    "noise:N N junk bytes before each reply; exception:N answer every Nth request\n"
    "with exception 04; delay:MS wait MS ms before each reply; late:N:MS hold the\n"
    "answer to every Nth request MS ms while serving the requests that follow\n"
    "(answers may then overtake it). N defaults to 1. STATION:KIND[:ARG] (e.g.\n"
    "2:delay:40) gives the fault to that station only; without one it applies to all.\n\n"
    "--tcp PORT serves Modbus TCP on 127.0.0.1:PORT instead of a terminal (any\n"
    "number of connections; unit identifiers = --slave; requests for another unit\n"
    "stay unanswered). Of the faults drop, exception, delay and late apply.\n\n"
    "--can PLUGIN:INTERFACE answers CAN requests on that bus of Qt's CAN plugins\n"
    "instead (virtualcan:can0 is a bus over localhost TCP, hosted by the first\n"
    "program that joins it; the drive joins again when that host goes away). One\n"
    "drive; of the faults drop, exception, delay and late apply.\n\n"
    "--strict-line answers only while the master has set its port to --baud and\n"
    "the stop bits of --format, as a drive on a real line hears nothing else.\n"
    "A pseudo-terminal carries no parity, so parity is not checked.\n\n"
    "--keybus makes one drive feed its keypad instead: an 11-byte display frame every\n"
    "--keybus-period ms showing the output frequency with two decimals, or the fixed\n"
    "--keybus-value; crc:N corrupts every Nth frame's checksum, split:N writes frames\n"
    "in pieces of N bytes.";

} // namespace

void fail(const QString &text)
{
    // Errors go to stderr with the program's prefix, keeping stdout for the banner.
    std::fprintf(stderr, "drivesim: %s\n", text.toLocal8Bit().constData());
}

int Options::anyFault(Fault::Kind kind) const
{
    // Shared faults come first and per-station ones follow in ascending station order, so the
    // first match wins. Example: with drop:3 and 2:drop:5 the result is 3.
    QVector<Fault> all = faults;
    for (const QVector<Fault> &own : stationFaults)
        all += own;
    for (const Fault &f : qAsConst(all)) {
        if (f.kind == kind)
            return f.arg;
    }
    return 0;
}

bool parseStationList(const QString &text, QVector<int> *stations, QString *why)
{
    // One comma-separated part: a number, or a range of two numbers, each of one to three digits,
    // with spaces allowed around them; " 1 - 3" matches.
    static const QRegularExpression item(QStringLiteral("^\\s*(\\d{1,3})\\s*(?:-\\s*(\\d{1,3})\\s*)?$"));
    // On failure `stations` keeps whatever was appended before the bad part. An empty text splits
    // into one empty part, which fails to match.
    stations->clear();
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QRegularExpressionMatch m = item.match(part);
        // Without a match the captures are empty and toInt gives 0, so the check below catches
        // such a part by hasMatch as well as by first < 1.
        const int first = m.captured(1).toInt();
        const int last = m.captured(2).isEmpty() ? first : m.captured(2).toInt();
        // first > last rejects a reversed range such as "5-3". Example: "1-3,7" yields 1, 2, 3, 7.
        if (!m.hasMatch() || first < 1 || last > 247 || first > last) {
            *why = QStringLiteral("'%1' is no station or range of stations within 1-247 (e.g. 1,2,3 or 1-3)").arg(part);
            return false;
        }
        for (int s = first; s <= last; ++s) {
            // A station repeated across parts fails too: "1-3,2" stops at 2.
            if (stations->contains(s)) {
                *why = QStringLiteral("station %1 is given twice").arg(s);
                return false;
            }
            stations->append(s);
        }
    }
    return true;
}

bool parseOptions(const QCoreApplication &app, Options *o)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(Description));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("catalogue"), QStringLiteral("Series catalogue to play (required)."), QStringLiteral("FILE")},
        {QStringLiteral("link"), QStringLiteral("Link to the terminal, in the working directory (default ttySIM0)."),
         QStringLiteral("NAME")},
        {QStringLiteral("slave"), QStringLiteral("Slave address 1..247, or a list of them (1,2,3 or 1-3) (default 5)."),
         QStringLiteral("LIST")},
        {QStringLiteral("stagger"), QStringLiteral("Motor start of each further station, in ms (default 2000)."),
         QStringLiteral("MS")},
        {QStringLiteral("baud"), QStringLiteral("Bit rate, for --pace (default 19200)."), QStringLiteral("N")},
        {QStringLiteral("format"), QStringLiteral("8N1, 8E1, 8O1 or 8N2 (default 8N1)."), QStringLiteral("FMT")},
        {QStringLiteral("pace"), QStringLiteral("Write replies at the line's real speed, after a 3.5-character gap.")},
        {QStringLiteral("monitor"), QStringLiteral("Group of the live motor values, 0..99 (default 99)."),
         QStringLiteral("G")},
        {QStringLiteral("fault"), QStringLiteral("Inject a fault, see above."), QStringLiteral("[STATION:]KIND[:ARG]")},
        {QStringLiteral("tcp"), QStringLiteral("Serve Modbus TCP on 127.0.0.1:PORT instead of a terminal."),
         QStringLiteral("PORT")},
        {QStringLiteral("can"), QStringLiteral("Answer CAN requests on this bus of Qt's CAN plugins."),
         QStringLiteral("PLUGIN:INTERFACE")},
        {QStringLiteral("strict-line"), QStringLiteral("Answer only while the master's port runs at --baud.")},
        {QStringLiteral("keybus"), QStringLiteral("Send keypad display frames instead of answering Modbus.")},
        {QStringLiteral("keybus-period"), QStringLiteral("Display frame period in ms (default 20)."),
         QStringLiteral("MS")},
        {QStringLiteral("keybus-value"), QStringLiteral("Show this fixed value instead of the frequency."),
         QStringLiteral("V")},
    });
    // process handles --help and unknown options on its own and ends the program for them.
    parser.process(app);

    o->catalogue = parser.value(QStringLiteral("catalogue"));
    if (o->catalogue.isEmpty()) {
        fail(QStringLiteral("--catalogue FILE is required (see --help)"));
        return false;
    }
    // The checks below hold for the default name as well as for one given.
    if (parser.isSet(QStringLiteral("link")))
        o->link = parser.value(QStringLiteral("link"));
    // Only a plain name: the link is made, and later removed, right here.
    if (o->link.isEmpty() || o->link.size() > MaxLinkLength || o->link.contains(QLatin1Char('/'))
        || o->link.startsWith(QLatin1Char('.'))) {
        fail(QStringLiteral("--link wants a plain file name of at most %1 characters").arg(MaxLinkLength));
        return false;
    }
    // Leaves *out at its default when the option is absent; prints the range and returns false
    // when the value is no number or lies outside [low, high].
    auto number = [&](const char *name, int low, int high, int *out) {
        const QString option = QString::fromLatin1(name);
        if (!parser.isSet(option))
            return true;
        bool ok = false;
        const int v = parser.value(option).toInt(&ok);
        if (!ok || v < low || v > high) {
            fail(QStringLiteral("--%1 wants a number from %2 to %3").arg(option).arg(low).arg(high));
            return false;
        }
        *out = v;
        return true;
    };
    if (parser.isSet(QStringLiteral("slave"))) {
        QString why;
        if (!parseStationList(parser.value(QStringLiteral("slave")), &o->slaves, &why)) {
            fail(QStringLiteral("--slave: ") + why);
            return false;
        }
    }
    // Short-circuits, so only the first bad option is reported.
    if (!number("baud", 50, 4000000, &o->baud) || !number("monitor", 0, MaxGroup, &o->monitorGroup)
        || !number("stagger", 0, 3600000, &o->staggerMs))
        return false;
    if (parser.isSet(QStringLiteral("format"))) {
        // Uppercased first, so "8e1" is accepted. The pattern allows any width 7 or 8, parity N, E
        // or O and 1 or 2 stop bits; 8E1 then gives bitsPerCharacter 1 + 8 + 1 + 1 = 11.
        o->format = parser.value(QStringLiteral("format")).toUpper();
        static const QRegularExpression formats(QStringLiteral("^[78][NEO][12]$"));
        if (!formats.match(o->format).hasMatch()) {
            fail(QStringLiteral("--format wants 8N1, 8E1, 8O1 or 8N2"));
            return false;
        }
    }
    o->pace = parser.isSet(QStringLiteral("pace"));
    o->strictLine = parser.isSet(QStringLiteral("strict-line"));
    // Empty when --can is absent, and emptiness is what means no CAN bus.
    o->canBus = parser.value(QStringLiteral("can"));
    // Absent, tcpPort stays 0, which main and the checks below read as no TCP.
    if (!number("tcp", 1, 65535, &o->tcpPort))
        return false;
    o->keyBus = parser.isSet(QStringLiteral("keybus"));
    if (!number("keybus-period", 1, 60000, &o->keyBusPeriodMs))
        return false;
    if (parser.isSet(QStringLiteral("keybus-value"))) {
        bool ok = false;
        o->keyBusValue = parser.value(QStringLiteral("keybus-value")).toDouble(&ok);
        // encodeValue here only tests that the value fits the five-character display with two
        // decimals; the characters themselves are discarded.
        uint8_t chars[5];
        if (!ok || !KeyBusFrame::encodeValue(o->keyBusValue, 2, chars)) {
            fail(QStringLiteral("--keybus-value wants a number the five-character display can show"));
            return false;
        }
        o->keyBusFixed = true;
    }
    // "2:delay:40" gives station 2 and kind "delay:40"; "delay:40" does not match, so it is a
    // shared fault with station 0. "0:drop" matches with station 0, which can never be in slaves,
    // so it fails below.
    static const QRegularExpression ofStation(QStringLiteral("^(\\d+):(.*)$"));
    for (const QString &text : parser.values(QStringLiteral("fault"))) {
        const QRegularExpressionMatch m = ofStation.match(text);
        const int station = m.hasMatch() ? m.captured(1).toInt() : 0;
        if (m.hasMatch() && !o->slaves.contains(station)) {
            fail(QStringLiteral("fault %1: station %2 is not one of --slave").arg(text).arg(station));
            return false;
        }
        const QString kind = m.hasMatch() ? m.captured(2) : text;
        Fault f;
        QString error;
        if (!Fault::parse(kind, &f, &error)) {
            fail(error);
            return false;
        }
        // A per-station fault keeps its text without the station prefix, because the map key
        // already holds the station; a shared fault keeps the text as given.
        if (station) {
            o->stationFaults[station].append(f);
            o->stationFaultTexts[station].append(kind);
        } else {
            o->faults.append(f);
            o->faultTexts.append(text);
        }
    }
    // Runs after the fault loop because it depends on stationFaults.
    if (o->keyBus && (o->slaves.size() > 1 || !o->stationFaults.isEmpty())) {
        fail(QStringLiteral("--keybus plays one drive: give one --slave and faults without a station"));
        return false;
    }
    // CAN plays a single drive through its own loop, so it cannot be combined with several
    // stations, per-station faults, TCP or the keypad bus.
    if (!o->canBus.isEmpty() && (o->slaves.size() > 1 || !o->stationFaults.isEmpty() || o->tcpPort > 0 || o->keyBus)) {
        fail(QStringLiteral("--can plays one drive: give one --slave, faults without a station, and no --tcp "
                            "or --keybus"));
        return false;
    }
    if (o->tcpPort > 0) {
        // What a serial line does to bytes has no place on a connection.
        const bool lineFault = o->anyFault(Fault::Crc) || o->anyFault(Fault::Split) || o->anyFault(Fault::Noise);
        if (o->keyBus || o->pace || o->strictLine || lineFault) {
            fail(QStringLiteral("--tcp takes the faults drop, exception, delay and late; not --keybus, --pace, "
                                "--strict-line or the faults crc, split and noise"));
            return false;
        }
    }
    return true;
}

} // namespace sim
