#pragma once
// Moves parameter values between a ParaStore and the drive through the
// dispatcher, without widgets: an upload of chosen groups, the download of
// one group followed by reading the group back, and the download of every
// unwritten row, each read back before the next is written.  One request of
// the transfer's is out at a time; the next is made when its reply finishes.
// Requests of other users (a window, the scope) wait their turn in the
// dispatcher beside them.  finished() comes once per run, after the transfer
// is idle again, so a handler may start the next run.

#include "basefun.h"
#include "paradocument.h"
#include "parawords.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVector>

class Catalogue;
class ComDis;
class ParamReply;

class ParaTransfer : public QObject, public basefun
{
    Q_OBJECT

public:
    // Parameters asked for in one read.
    static constexpr int ChunkSize = 5;
    // How often a run looks whether a link held by someone else is free.

    enum Kind { Idle = 0, Upload = 1, Download = 2, DownloadAll = 3 };

    // A group to upload, with the name its caller shows for it.
    struct Group {
        int number;
        QString name;
    };

    struct Outcome {
        Kind kind = Idle;
        // False: the link failed and the run stopped; what was read so far
        // is stored all the same.
        bool completed = false;
        // The status line, naming the link's cause when it failed.
        ParaWords status;
        // Upload: the groups planned, and those not (completely) read, each
        // with why.
        int groups = 0;
        QVector<ParaWords> unread;
        // Download: the group written (one group), rows written, rows the
        // drive refused (they keep their unwritten values), rows read back
        // with another value (all changed rows), read-backs refused.
        int group = -1;
        int written = 0;
        QVector<ParaWords> refused;
        QVector<ParaWords> differs;
        int readBackRefused = 0;
        // All changed rows: the refused rows and those read back different,
        // each list under a heading; empty when every row was confirmed.
        QVector<ParaWords> details;
    };

    ParaTransfer(ComDis &dis, ParaStore &store, QObject *parent = nullptr);

    Kind kind() const { return m_kind; }
    bool running() const { return m_kind != Idle; }

    // Each refused (false) while a run is on.  The catalogue must stay as
    // it is until finished().
    bool upload(const Catalogue &cat, const QVector<Group> &groups);
    // Writes the group's known rows (values never read are nobody's choice),
    // then reads the whole group back.
    bool download(const Catalogue &cat, int group);
    bool downloadAll(const Catalogue &cat, const QVector<ParaRow> &rows);

public slots:
    // Starts the next request when none is in flight and the link is free.
    void poll();

signals:
    // Steps done of steps planned.
    void progress(int maximum, int value);
    // What the run does now, for a status line.
    void message(const QString &text);
    // `count` slots from `row` hold the drive's values.
    void rowsRead(int row, int count);
    void rowWritten(int row);
    void rowRefused(int row, const ParaWords &why);
    void finished(const ParaTransfer::Outcome &outcome);

private:
    struct Request {
        bool write = false;
        int group = 0;
        int index = 0;
        int row = 0;
        int count = 0;
    };
    // A row whose value is put back when the run ends: refused by the
    // drive, or read back with another value.
    struct Keep {
        int row;
        qint32 value;
        ParaStore::Origin origin;
    };

    bool begin(Kind kind, const Catalogue &cat, const QString &logLine);
    void send(const Request &request, quint32 value = 0);
    void replied();
    void refused(const Request &request, int exception);
    void stepUpload();
    void stepDownload();
    void stepDownloadAll();
    // Reads the next chunk of the group from m_chunk; false when the whole
    // group was asked for (nothing sent), true when a read was sent.
    bool readChunk(int group, bool *missing);
    void finishUpload();
    void finishDownload();
    void finishDownloadAll();
    void linkLost(const QString &cause);
    ParaWords interrupted(const QString &cause) const;
    void end(const ParaWords &status, bool completed);
    QString groupName(int group) const;
    static QString rangeText(const Request &request);

    ComDis &m_dis;
    ParaStore &m_store;
    const Catalogue *m_cat = nullptr;

    Kind m_kind = Idle;
    QPointer<ParamReply> m_reply;
    Request m_request;
    Outcome m_outcome;
    QVector<Keep> m_keep;
    QStringList m_unreadNames;
    // Upload: the groups, the one being read.  Download: the group's next
    // row (its row count + 1 once it is read back).  Both: the next chunk.
    QVector<Group> m_groups;
    int m_groupAt = 0;
    int m_rowAt = 0;
    int m_chunk = 0;
    int m_notWritten = 0;
    int m_readOnly = 0;
    // All changed rows: the rows, the next one, the one written last (read
    // back before the next is written).
    QVector<ParaRow> m_rows;
    bool m_readBackDue = false;
    Keep m_lastWritten = {-1, 0, ParaStore::Origin::NeverRead};
};

Q_DECLARE_METATYPE(ParaTransfer::Outcome)
