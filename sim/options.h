#pragma once
// What drivesim is told on its command line, checked.

#include "simcore.h"

#include <QCoreApplication>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

namespace sim {

struct Options
{
    QString catalogue;
    QString link = QStringLiteral("ttySIM0");
    // The stations played on the line, in the order given.
    QVector<int> slaves{5};
    int baud = 19200;
    QString format = QStringLiteral("8N1");
    int monitorGroup = 99;
    // The k-th station's motor starts k times this late, so that the
    // drives of a line ramp apart.
    int staggerMs = 2000;
    bool pace = false;
    // Keypad-bus mode: the drive feeds its keypad display frames instead of
    // answering Modbus requests.
    bool keyBus = false;
    int keyBusPeriodMs = 20;
    bool keyBusFixed = false;
    double keyBusValue = 0;
    // Faults of every station, and those of one station only.
    QVector<Fault> faults;
    QStringList faultTexts;
    QMap<int, QVector<Fault>> stationFaults;
    QMap<int, QStringList> stationFaultTexts;
    // Modbus TCP on 127.0.0.1 at this port instead of the terminal; 0 for none.
    int tcpPort = 0;
    // A CAN bus of Qt's plugins instead of the terminal ("virtualcan:can0").
    QString canBus;
    // Answers only while the master's side runs at `baud` with the stop bits
    // of `format`, as a drive on a real line does.
    bool strictLine = false;

    int bitsPerCharacter() const
    {
        // Start bit, data bits, parity bit if any, stop bits.
        return 1 + format.at(0).digitValue() + (format.at(1) == QLatin1Char('N') ? 0 : 1) + format.at(2).digitValue();
    }
    double characterSeconds() const { return double(bitsPerCharacter()) / baud; }
    // The faults station `slave` makes: those of all, then its own.
    QVector<Fault> faultsOf(int slave) const { return faults + stationFaults.value(slave); }
    QStringList faultTextsOf(int slave) const { return faultTexts + stationFaultTexts.value(slave); }
    // The argument of a fault any station makes; 0 when none does.
    int anyFault(Fault::Kind kind) const;
};

// False after saying why on stderr.
bool parseOptions(const QCoreApplication &app, Options *o);

// "1,2,3", "1-3,7": stations 1..247, each once, in the order given; false
// with the reason otherwise.
bool parseStationList(const QString &text, QVector<int> *stations, QString *why);

void fail(const QString &text);

} // namespace sim
