/*
 * Turns the program's arguments into Options. parse registers the options with QCommandLineParser,
 * takes the first positional word as the command and the rest as its arguments, and checks the
 * command name. parseLink then checks the link options and the station list. Its refusal does not
 * fail parse: the reason goes into o->refused and the link options fall back to their defaults,
 * for main to report once the working directory is entered. parseStations reads a single station
 * or a comma list of stations and ranges, each from 1 to 247.
 */
#include "options.h"

#include "basefun.h"
#include "serialport.h"
#include "tcpport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextStream>

#include <limits>

namespace Cli {

namespace {

// Appended to the application description, so --help prints it after the option list.
const char *const Help =
    "Commands:\n"
    "  backup [--layout data|parameters] FILE\n"
    "                       every parameter of the groups the window shows, into FILE in the\n"
    "                       data report layout (\"Save data file\", the default) or the\n"
    "                       parameters layout (\"Save parameters file\"); the window opens both;\n"
    "                       a regular FILE is replaced once the report is whole, a FIFO or a\n"
    "                       device is written into (a FIFO waits at most 10 s for its reader);\n"
    "                       with several stations FILE holds {station}: one file per drive\n"
    "  restore [--include-hidden GG,...] FILE\n"
    "                       FILE in either layout: read the drive, write the values that differ,\n"
    "                       read them back; one line per written parameter; exit 0 only when\n"
    "                       all read back equal.  Read-only rows and groups the window does not\n"
    "                       show (factory settings) are never written; --include-hidden names\n"
    "                       such groups to write all the same.  SIGINT or SIGTERM finish the row\n"
    "                       in hand, list what was written and what was not, exit 130 or 143.\n"
    "                       A file of another station is written only with --station given\n"
    "  compare [--include-hidden GG,...] FILE\n"
    "                       either layout; one line per difference \"gg:ii name drive file\";\n"
    "                       exit 0 when none, 3 when any; read-only rows and groups not shown\n"
    "                       are not compared unless named\n"
    "  get CODE...          e.g. \"get 01:03\": value as the window shows it, and raw; CODE as\n"
    "                       the windows show it: 01:03, 1:3, F01:03 or P1:3\n"
    "  set CODE=VALUE...    write, read back; VALUE as \"get\" prints it, a choice by number or\n"
    "                       name (per digit: \"1, S-curve ramp\"), a bit field as \"get\" prints\n"
    "                       it, a number with at most the decimals shown (40 for 40.00)\n"
    "  record --channels CODE[@STATION],... --period MS (--seconds N | --rows N)\n"
    "         [--trigger 'CODE>LEVEL' | 'CODE<LEVEL' [--pre PERCENT]] [--give-up S] --csv FILE\n"
    "                       the scope's sampling into the scope's CSV layout, row by row as it\n"
    "                       comes (times from the first row, in ms); a channel of another\n"
    "                       station of the line names it (07:00@2); an outage is a gap, or\n"
    "                       the end after S s with --give-up; SIGINT or SIGTERM end it with\n"
    "                       the file whole (exit 130 or 143); with --trigger: wait for the\n"
    "                       crossing, then keep a window of N s of which PERCENT (default 10)\n"
    "                       lies before it\n"
    "  scan [--bauds LIST] [--formats LIST] [--stations A-B]\n"
    "                       find the drives on --port: every station of A-B (1-247) asked for\n"
    "                       00:00 at every rate of LIST (9600,19200,38400,57600,115200) and\n"
    "                       format (8N1,8E1,8O1,8N2); one line \"station S at BAUD FORMAT\" per\n"
    "                       drive found; exit 2 when none answered\n"
    "\n"
    "--station takes a list of the line's drives (1-3,7) for backup, restore, compare, get\n"
    "and set: the command goes through them in turn on the one port, each line printed for a\n"
    "drive starts with \"station N: \", and the exit code is the worst of them.\n"
    "\n"
    "Exit codes: 0 done; 1 usage, file or catalogue problem; 2 link problem (no answer,\n"
    "port error), with a message naming the cause; 3 differences or refused rows; 130 or\n"
    "143 stopped by SIGINT or SIGTERM.  Each call adds one line to the run log.\n";

// Matches one of the four names without regard to case and sets only parity and stop bits; the
// data bits keep their value. An unknown name leaves the options untouched.
bool parseFormat(const QString &text, DriveSession::Options *o)
{
    static const struct { const char *name; char parity; int stop; } formats[] = {
        {"8N1", 'N', 1}, {"8E1", 'E', 1}, {"8O1", 'O', 1}, {"8N2", 'N', 2}};
    for (const auto &f : formats) {
        if (text.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0) {
            o->parity = f.parity;
            o->stopBits = f.stop;
            return true;
        }
    }
    return false;
}

} // namespace

// Without a comma or a dash the text must be one number: "005" gives 5, while "x" fails the
// pattern even though toInt would give 0. Otherwise each comma-separated item is a number or an
// A-B range: "1-3,7" gives 1, 2, 3, 7 in the order written. An empty item, a range running
// backwards such as "3-1", or a station named twice as in "1-3,2" refuses the whole text.
bool parseStations(const QString &text, QVector<int> *stations, QString *why)
{
    constexpr int First = 1, Last = 247;
    stations->clear();
    static const QRegularExpression number(QStringLiteral("^[0-9]+$"));
    static const QRegularExpression range(QStringLiteral("^([0-9]+)-([0-9]+)$"));
    // One station, as the option always took it.
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('-'))) {
        // A number too large for int makes toInt give 0, which the range check below refuses.
        const int station = text.toInt();
        if (!number.match(text).hasMatch() || station < First || station > Last) {
            *why = QStringLiteral("--station %1: give a whole number from %2 to %3, or a list such as 1-3,7")
                       .arg(text)
                       .arg(First)
                       .arg(Last);
            return false;
        }
        stations->append(station);
        return true;
    }
    // Every refusal empties the list, so the caller never keeps part of one.
    const auto refuse = [&](const QString &reason) {
        *why = QStringLiteral("--station %1: %2").arg(text, reason);
        stations->clear();
        return false;
    };
    for (const QString &part : text.split(QLatin1Char(','))) {
        int from = 0, to = 0;
        const QRegularExpressionMatch m = range.match(part);
        if (number.match(part).hasMatch()) {
            from = to = part.toInt();
        } else if (m.hasMatch()) {
            from = m.captured(1).toInt();
            to = m.captured(2).toInt();
        } else if (part.isEmpty()) {
            return refuse(QStringLiteral("an empty item between commas"));
        } else {
            return refuse(QStringLiteral("\"%1\" is neither a station nor a range A-B").arg(part));
        }
        // Range items are checked at both ends, so "0-5" and "240-250" are refused before any
        // station is added.
        if (from < First || from > Last || to < First || to > Last)
            return refuse(QStringLiteral("%1 lies outside the stations %2 to %3").arg(part).arg(First).arg(Last));
        if (from > to)
            return refuse(QStringLiteral("%1 runs backwards; write %2-%3").arg(part).arg(to).arg(from));
        // Duplicates are checked station by station, so overlapping ranges such as "1-3,3-5" are
        // refused at station 3.
        for (int s = from; s <= to; ++s) {
            if (stations->contains(s))
                return refuse(QStringLiteral("station %1 is named twice").arg(s));
            stations->append(s);
        }
    }
    return true;
}

// Checks the link options, in a fixed order, into o->link and o->stations, and stops at the first
// problem with the reason in `why`.
static bool parseLink(const QCommandLineParser &parser, Options *o, QString *why)
{
    DriveSession::Options &link = o->link;
    // An option not given leaves its field at the value it already holds, so the defaults of
    // DriveSession::Options stay in force.
    const auto number = [&](const char *name, int low, int high, int *value) {
        if (!parser.isSet(QLatin1String(name)))
            return true;
        bool ok = false;
        const QString text = parser.value(QLatin1String(name));
        const int v = text.toInt(&ok);
        if (!ok || v < low || v > high) {
            *why = QStringLiteral("--%1 %2: give a whole number from %3 to %4")
                       .arg(QLatin1String(name), text)
                       .arg(low)
                       .arg(high);
            return false;
        }
        *value = v;
        return true;
    };
    // The range is deliberately wide here; whether the rate is usable is checked below with
    // isStandardBaud.
    if (!number("baud", 0, std::numeric_limits<int>::max(), &link.baud))
        return false;
    o->stationGiven = parser.isSet(QStringLiteral("station"));
    if (o->stationGiven && !parseStations(parser.value(QStringLiteral("station")), &o->stations, why))
        return false;
    // The link starts on the first station of the list: "1-3,7" opens on station 1.
    link.station = o->stations.first();
    // Remembered so that main takes SysCfg.cfg's timing only for values not given on the command
    // line.
    o->timeoutGiven = parser.isSet(QStringLiteral("timeout"));
    o->retriesGiven = parser.isSet(QStringLiteral("retries"));
    o->gapGiven = parser.isSet(QStringLiteral("gap"));
    if (!number("timeout", 0, LinkTiming::MaxTimeoutMs, &link.timing.timeoutMs) ||
        !number("retries", 0, LinkTiming::MaxRetries, &link.timing.retries) ||
        !number("gap", 0, LinkTiming::MaxGapMs, &link.timing.gapMs))
        return false;
    // Only these commands go through eachStation; a list with record or scan is refused.
    static const QStringList lists{"backup", "restore", "compare", "get", "set"};
    if (o->stations.size() > 1 && !lists.contains(o->command)) {
        *why = QStringLiteral("--station %1: %2 works with one station (a list goes with backup, restore, compare, "
                              "get and set)")
                   .arg(parser.value(QStringLiteral("station")), o->command);
        return false;
    }
    // A rate the port cannot be set to would run at another one.
    if (!SerialPort::isStandardBaud(link.baud)) {
        *why = QStringLiteral("--baud %1: not a rate a port can be set to; the rates are %2")
                   .arg(parser.value(QStringLiteral("baud")), SerialPort::standardBaudList());
        return false;
    }
    // The format is applied only when given; otherwise parity and stop bits keep their defaults.
    if (parser.isSet(QStringLiteral("format")) && !parseFormat(parser.value(QStringLiteral("format")), &link)) {
        *why = QStringLiteral("--format 8N1, 8E1, 8O1 or 8N2, not %1").arg(parser.value("format"));
        return false;
    }
    link.port = parser.value(QStringLiteral("port"));
    link.tcp = parser.value(QStringLiteral("tcp"));
    link.can = parser.value(QStringLiteral("can"));
    // A serial port and a TCP server cannot both be given, since linkSettings would take the TCP
    // address and drop the port.
    if (!link.port.isEmpty() && !link.tcp.isEmpty()) {
        *why = QStringLiteral("--port or --tcp, not both");
        return false;
    }
    if (!link.can.isEmpty() && (!link.port.isEmpty() || !link.tcp.isEmpty())) {
        *why = QStringLiteral("--can or --port/--tcp, not both");
        return false;
    }
    if (!link.can.isEmpty()) {
        // The CAN link reaches one drive and has no station address.
        if (o->stationGiven) {
            *why = QStringLiteral("--station has no meaning with --can: the CAN link reaches one drive");
            return false;
        }
        // Over CAN the single station is -1, the same value DriveSession keeps for CAN, and
        // several() stays false.
        o->stations = {-1};
        link.station = -1;
    }
    // At least one link must be named; scan goes through this check too.
    if (link.port.isEmpty() && link.tcp.isEmpty() && link.can.isEmpty()) {
        *why = QStringLiteral("--port DEVICE names the drive's serial port, --tcp HOST[:PORT] its Modbus TCP server, "
                              "--can PLUGIN:INTERFACE its CAN bus");
        return false;
    }
    QString tcpHost;
    int tcpPort = 0;
    // The address is split here only to check it, so a malformed HOST:PORT is refused before any
    // link is built.
    if (!link.tcp.isEmpty() && !TcpPort::splitAddress(link.tcp, &tcpHost, &tcpPort)) {
        *why = QStringLiteral("--tcp HOST or HOST:PORT (port 1..65535), not %1").arg(link.tcp);
        return false;
    }
    return true;
}

bool parse(const QCoreApplication &app, Options *o, QString *why)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The drive from a command line.\n\n") + QLatin1String(Help));
    parser.addHelpOption();
    // Every word after the command, options included, becomes a positional argument, so "backup
    // --layout data f.txt" reaches the command whole instead of being taken by this parser.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    parser.addOptions({
        {QStringLiteral("workdir"), QStringLiteral("Working directory (default: the current one)."), QStringLiteral("DIR")},
        {QStringLiteral("series"), QStringLiteral("Drive series (default: the first of SysCfg.cfg)."), QStringLiteral("NAME")},
        // The links, one of them.
        {QStringLiteral("port"), QStringLiteral("Serial port of the drive."), QStringLiteral("DEVICE")},
        {QStringLiteral("tcp"), QStringLiteral("Modbus TCP server of the drive instead of a serial port (port 502 "
                                               "unless given); --station is then its unit identifier."),
         QStringLiteral("HOST[:PORT]")},
        {QStringLiteral("can"), QStringLiteral("CAN bus of the drive instead (a Qt CAN plugin and its interface: "
                                               "socketcan:can0, virtualcan:can0)."),
         QStringLiteral("PLUGIN:INTERFACE")},
        {QStringLiteral("baud"), QStringLiteral("Bit rate (default 19200), one of ") + SerialPort::standardBaudList() + '.',
         QStringLiteral("N")},
        {QStringLiteral("format"), QStringLiteral("8N1, 8E1, 8O1 or 8N2 (default 8N1)."), QStringLiteral("FMT")},
        {QStringLiteral("station"), QStringLiteral("Station address 1..247 (default 5), or a list of the line's "
                                                   "drives such as 1-3,7."),
         QStringLiteral("N|LIST")},
        {QStringLiteral("timeout"), QStringLiteral("Answer time-out in ms (default 500)."), QStringLiteral("MS")},
        {QStringLiteral("retries"), QStringLiteral("Re-sends of an unanswered request (default 2)."), QStringLiteral("N")},
        {QStringLiteral("gap"), QStringLiteral("Silence before each request in ms (default 0)."), QStringLiteral("MS")},
        {QStringLiteral("quiet"), QStringLiteral("Print nothing but errors.")},
    });
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("backup, restore, compare, get, set, record or scan"),
                                 QStringLiteral("COMMAND ..."));
    // An unknown option before the command fails here, before the working directory is entered, so
    // the run log does not get it.
    if (!parser.parse(app.arguments())) {
        *why = parser.errorText();
        return false;
    }
    // --help returns before any command is required, so "ktsmart-cli --help" alone works.
    if (parser.isSet(QStringLiteral("help"))) {
        o->help = true;
        o->helpText = parser.helpText();
        return true;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        *why = QStringLiteral("no command; --help lists them");
        return false;
    }
    o->command = positional.first();
    o->args = positional.mid(1);
    // Only these commands are accepted; an unknown one is refused here and its own arguments are
    // never looked at.
    static const QStringList commands{"backup", "restore", "compare", "get", "set", "record", "scan"};
    if (!commands.contains(o->command)) {
        *why = QStringLiteral("unknown command %1; --help lists them").arg(o->command);
        return false;
    }
    // Empty when not given: main then stays in the current directory and takes the series from
    // SysCfg.cfg.
    o->workdir = parser.value(QStringLiteral("workdir"));
    o->series = parser.value(QStringLiteral("series"));
    o->quiet = parser.isSet(QStringLiteral("quiet"));

    // What is wrong with the rest is said once the working directory is
    // entered, so that the run log has it.
    if (!parseLink(parser, o, &o->refused))
        o->link = DriveSession::Options();
    return true;
}

} // namespace Cli
