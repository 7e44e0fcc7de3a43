#pragma once
// The link settings of a working directory, without widgets: what SysCfg.cfg
// offers (drive series, serial ports, baud rates, data formats, CAN rates),
// what is chosen among them, and the link timing ([LinkTiming]).  The
// settings dialog shows and edits one; the command line and the tests read
// one; the link is opened from it.
//
// SysCfg.cfg holds the choices in sections of "{item, item, ...}":
//   [ComMode]          optional: RS485 or CAN, the protocol chosen at start
//   [INV_Series]       drive series, each with "<series>.cfg" beside the file
//   [Rs485BandRate]    baud rates; the fourth is chosen at start
//   [CanBandRate]      CAN rates; the first is chosen
//   [Rs485DataFormate] data formats "name-databits-stopbits-parity"
//   [Rs485Port]        serial ports; the second is chosen (the only one when
//                      one is listed, none when none is)
//   [LinkTiming]       optional: timeout=MS, retries=N, gap=MS
//   [LinkChoice]       optional, written by save(): the choices last applied,
//                      protocol=, series=, port=, baud=, format=, station=,
//                      host=, tcpport=, canrate= (each optional)

#include "cmodbus.h"

#include <QString>
#include <QStringList>

class ComDis;

class LinkSettings
{
public:
    // In the order the settings dialog lists them.
    enum Protocol { ModbusRtu = 0, AutoCan = 1, KeyBus = 2, ModbusTcp = 3 };
    static QString protocolName(Protocol protocol);
    static QStringList protocolNames();

    // A data format item "8E1-8-1-E" taken apart.
    struct DataFormat
    {
        QString name; // "8E1"
        int dataBits = 0;
        int stopBits = 0;
        char parity = '\0';
        // Takes what the item has; missing fields stay 0 / '\0' (the port
        // layer refuses those).
        static DataFormat parse(const QString &item);
    };

    // What is wrong with the file: the section concerned, the line (1-based;
    // 0 when the section is missing) and the text.
    struct Problem
    {
        QString section;
        int line = 0;
        QString text;
        // "line N: text", or the text alone without a line.
        QString toString() const;
    };

    enum class Read { Ok, Missing, Unreadable, Incomplete };

    // Reads `fileName` (SysCfg.cfg of the working directory): the choices,
    // the chosen values at start and the timing.  Every section is read,
    // whatever is wrong with another; the problems are listed in `problems`
    // (for Missing and Unreadable one, the file's problem).  A section that
    // fails leaves its choices empty; a wrong [LinkTiming] item leaves that
    // value at its default.
    Read read(const QString &fileName, QList<Problem> *problems);
    // The problems of the sections `section` names, joined one a line.
    static QString describe(const QList<Problem> &problems, const QString &section = QString());

    // Writes the chosen values ([LinkChoice]) and the timing ([LinkTiming])
    // into `fileName`: every other line of the file stays as it is, those two
    // sections are replaced (or added at the end).  False with the cause.
    bool save(const QString &fileName, QString *error) const;

    // The choices.
    QStringList series;
    QStringList serialPorts;
    QStringList serialRates;
    QStringList canRates;
    QStringList dataFormats;
    bool startsWithCan = false; // [ComMode] names CAN first

    // The chosen values.
    Protocol protocol = ModbusRtu;
    QString chosenSeries;
    QString port;       // the serial port (RTU, KeyBus)
    QString rate;       // the baud rate as listed; no rate opens at 0
    QString format;     // a data format item as listed
    QString canRate;
    int station = 5;
    QString host;       // Modbus TCP
    int tcpPort = 502;
    LinkTiming timing;

    // The serial choices at start (and after a change of protocol): the
    // second listed port, the fourth rate, the first format, station 5.
    void chooseSerialDefaults();
    int defaultPortIndex() const;
    static constexpr int DefaultRateIndex = 3;

    bool isSerial() const { return protocol == ModbusRtu || protocol == KeyBus; }
    // A series and whatever the protocol needs (a port; a host).
    bool isComplete() const;
    // "HOST:PORT" ("[HOST]:PORT" for an IPv6 address).
    QString tcpAddress() const;
    // The protocol number of ComDis.
    int comDisProtocol() const;
    // The drive the chosen values reach, as ComDis::DriveName names it.
    QString driveName() const;

    // Opens the link the chosen values describe through `dis` (timing
    // included); false with the cause in dis.LastFailure().
    bool open(ComDis &dis) const;

private:
    void readChoice(const QStringList &items, int headerLine, const QStringList &lines, QList<Problem> *problems);
    void readTiming(const QStringList &items, int headerLine, const QStringList &lines, QList<Problem> *problems);
};
