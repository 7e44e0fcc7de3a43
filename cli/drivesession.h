#pragma once
// The drive as the command-line program talks to it: the link opened from
// link settings as the settings dialog opens it, and requests that wait for their answer
// (a local event loop per request; nothing else runs meanwhile).

#include "cmodbus.h"
#include "comdis.h"
#include "linksettings.h"

#include <QString>
#include <QVector>

class Catalogue;
class ParaStore;

class DriveSession
{
public:
    struct Options
    {
        QString port;
        // HOST or HOST:PORT of a Modbus TCP server instead of a serial port;
        // `station` is then the unit identifier.
        QString tcp;
        // PLUGIN:INTERFACE of a CAN bus of Qt's plugins instead of both.
        QString can;
        int baud = 19200;
        char parity = 'N';
        int dataBits = 8;
        int stopBits = 1;
        int station = 5;
        LinkTiming timing;
    };

    // What SysCfg.cfg of the working directory gives the command line: the
    // link timing ([LinkTiming]) into `options` and the first drive series
    // into `series` (empty, with the reason in `problem`, when there is none;
    // no file at all leaves the defaults).  False, with the file and line in
    // `problem`, when [LinkTiming] is damaged.
    static bool readSettings(Options *options, QString *series, QString *problem);
    // The link settings `options` describe.
    static LinkSettings linkSettings(const Options &options);

    // False with the cause in `error`.
    bool open(const Options &options, int tableAddress, QString *error);

    // Reads `count` parameters from (group, index), in requests the link
    // can carry; false with the cause when any request failed.
    // `refused`, when given, says whether the drive answered with a refusal
    // (the link is fine) rather than not at all.
    bool read(int group, int index, int count, QVector<quint32> *values, QString *error, bool *refused = nullptr);
    // One parameter written; `refused` tells a refusal (the drive answered)
    // from a link failure.
    bool write(int group, int index, quint32 value, QString *error, bool *refused);
    // Every parameter of the catalogue's report groups into `store`.  The
    // drive's refusal of a group (a parameter it does not have) leaves that
    // group's slots unknown and names it in `skipped`; a link failure fails.
    bool readAll(const Catalogue &cat, ParaStore *store, QStringList *skipped, QString *error,
                 const std::function<void(int done, int total)> &progress = {});

    // The station the next requests go to, on the link already open: the
    // port is not let go between two drives of a line.  False without an
    // open Modbus link.
    bool useStation(int station);
    // The station in use; -1 over CAN, which has none.
    int station() const { return m_station; }

    ComDis &dispatcher() { return m_dis; }

private:
    ParamReply *wait(ParamReply *reply);
    ComDis m_dis;
    int m_station = -1; // none: CAN, or not open
};
