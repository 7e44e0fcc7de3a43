#pragma once
// ktsmart-cli's command line: the options every command shares (the
// working directory, the series, the link and its timing, the stations)
// and the command with its own arguments, checked before anything is
// opened.

#include "drivesession.h"

#include <QString>
#include <QStringList>
#include <QVector>

class QCoreApplication;

namespace Cli {

struct Options
{
    // The link: --port or --tcp (one of them), the rate, format, timing.
    // DriveSession::Options::station is the first of `stations`.
    DriveSession::Options link;
    QVector<int> stations{5};
    bool stationGiven = false;
    // The timing options given; the others come from SysCfg.cfg.
    bool timeoutGiven = false;
    bool retriesGiven = false;
    bool gapGiven = false;
    QString workdir; // empty: the current directory
    QString series;  // empty: the first of SysCfg.cfg
    bool quiet = false;
    bool help = false;
    QString helpText;
    QString command;
    QStringList args;
    // What is wrong with the link options or the stations; said (exit 1)
    // once the working directory is entered, so the run log has it.
    QString refused;
};

// Reads the command line; false with *why naming what is wrong with the
// command (exit 1, before the working directory is entered); a wrong link
// option or station list is left in `refused`.
bool parse(const QCoreApplication &app, Options *o, QString *why);

// The stations of "--station": "5", "1-3,7" (1 to 247, each once, in the
// order given); false with *why naming the part that is wrong.
bool parseStations(const QString &text, QVector<int> *stations, QString *why);


} // namespace Cli
