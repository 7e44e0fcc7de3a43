#pragma once
// What every command of ktsmart-cli shares: its output streams, the exit
// codes, the line the run log gets, and the session with the drive (the
// catalogue, the open link, the stations the call names).

#include "catalogue.h"
#include "drivesession.h"
#include "parafile.h"

#include <QMap>
#include <QString>
#include <QTemporaryFile>
#include <QTextStream>
#include <QVector>
#include <functional>
#include <memory>

class ParaStore;

namespace Cli {

enum Exit { Done = 0, Usage = 1, LinkProblem = 2, Differences = 3 };

// How the call ended, in words: the last line of the run log.
QString &outcome();
QTextStream &out();
QTextStream &err();
// Says `text` on standard error (after the station prefix, see below) and
// keeps it as the outcome; answers `code`.
int fail(int code, const QString &text);

// Of two exit codes of a call that went through several stations, the one
// that tells the most: a stop by a signal, then a usage or file problem,
// then a link problem, then differences, then done.
int worse(int a, int b);

struct Context
{
    Catalogue cat;
    DriveSession drive;
    bool quiet = false;
    bool progress = false;
    // The stations the call goes through, in the order given; more than
    // one names the station on every line printed for a drive.
    QVector<int> stations;
    // --station was given (a restore into another station than its file
    // names goes ahead only then).
    bool stationGiven = false;
    // A report read from a FIFO or a device, taken in once, by the name
    // given.
    struct Report
    {
        std::unique_ptr<QTemporaryFile> copy;
        QString file;
        bool noted = false; // its notes have been said
    };
    QMap<QString, std::shared_ptr<Report>> reports;

    bool several() const { return stations.size() > 1; }
    QString name(int group, int index) const { return cat.GetParaName(group, index); }
    // The value as the parameter window shows it.
    QString shown(int group, int index, qint32 raw) const;
    // A line on standard output, unless --quiet; with the station in front
    // when the call goes through several.
    void say(const QString &line);
    void showProgress(const QString &what, int done, int total);
};

// "station 3: " while a call that goes through several stations works on
// station 3; empty otherwise.  Lines on either stream start with it.
QString &stationPrefix();

// `name` with "{station}" replaced by the station's number.
QString forStation(const QString &name, int station);
constexpr char StationField[] = "{station}";

// Runs `command` once per station of the call, the link switched to each
// in turn (one port, opened once); the exit code is the worst of them, and
// a stop by a signal ends the round at once.  The run log's outcome names
// each station's when there are several.
int eachStation(Context &c, const std::function<int()> &command);

// Every parameter of the report groups from the drive in hand, with the
// progress shown; see DriveSession::readAll.
bool readDrive(Context &c, ParaStore *store, QStringList *skipped, QString *error);

bool parseCode(const Context &c, const QString &code, int *group, int *index, QString *why);

// Reads the command's report (a FIFO or device taken in once); values by
// catalogue row.
bool readReport(Context &c, const QString &file, QVector<ParaFile::Value> *values, QString *error,
                ParaFile::ReadInfo *info = nullptr);

} // namespace Cli
