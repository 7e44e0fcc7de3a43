#pragma once
// The parameter window's document without widgets: the value store sized to
// the catalogue, edits, the two reports written and read, and the comparison
// with a report.  Whatever it does is written to the run log; asking the user
// and telling them is the window's part.

#include "basefun.h"
#include "parafile.h"
#include "parastore.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

class Catalogue;

// A parameter by its code and by its slot in the store.
struct ParaRow {
    int group;
    int index;
    int row;
};

class ParaDocument : public basefun
{
public:
    ParaStore &store() { return m_store; }
    const ParaStore &store() const { return m_store; }

    // Where the values came from: the series whose catalogue reads them and
    // the drive (link and station, ComDis::driveName) that gave them.  An
    // empty drive: no link was chosen yet, the values came from files only.
    struct Source {
        QString series;
        QString drive;
    };
    const Source &source() const { return m_source; }

    // Follows the catalogue and the drive in use.  Another series (or this
    // series' file read with other parameters) or another drive empties the
    // store: every row is never read, so a value read under one catalogue is
    // never shown under another, nor one drive's value as another's.  The
    // same series loaded again keeps the values; values taken before any
    // drive was chosen stay with the first one.  True when the store was
    // emptied.
    bool sync(const Catalogue &cat, const QString &drive);
    // Drops the edited and loaded values (the user said Discard): the rows
    // show what the drive last gave, or nothing.  Answers how many.
    int discardUnwritten();

    // A value entered by the user: unwritten, unless it is what the drive
    // holds.  False when the catalogue has no such parameter.
    bool edit(const Catalogue &cat, int group, int index, qint32 value);

    // Values taken from a report (or the comparison) as loaded, not yet
    // written; what the drive already holds needs no writing.  Answers how
    // many rows now wait for a download.
    int take(const QVector<ParaFile::Value> &values);

    // Writes a report of every group, saying where its values came from;
    // false with *error saying why.
    bool save(const Catalogue &cat, ParaFile::Layout layout, const QString &fileName, QString *error,
              const ParaFile::Source &source = ParaFile::Source());
    // Reads a report of either layout and takes its values, except those
    // that are never written (groups not shown, read-only rows).  Answers
    // the number taken, or -1 (with *error) when the file was refused and
    // nothing is stored.  *notes gets what the user should know: values not
    // taken, and what the file could not tell (an older file).
    int load(const Catalogue &cat, const QString &fileName, QString *error, QStringList *notes = nullptr);

    // The name offered for a report: series, date and time, layout.
    static QString proposedName(const QString &series, ParaFile::Layout layout,
                                const QDateTime &when = QDateTime::currentDateTime());

    // Unwritten rows among the given groups' parameters.
    int unwrittenIn(const Catalogue &cat, const QVector<int> &groups) const;
    // Rows of a group whose value is known (read, edited or loaded).
    int knownIn(const Catalogue &cat, int group) const;
    // Every unwritten row of the reports' groups that may be written, in
    // code order; *skipped counts those that may not (groups not shown,
    // read-only rows).
    QVector<ParaRow> unwrittenRows(const Catalogue &cat, int *skipped = nullptr) const;

    // One row of a comparison with a report: the value the drive last gave
    // beside the file's, as the table shows them.
    enum class Difference { Same, Differs, NotRead, NotInFile, NotInSeries };
    struct Compared {
        Difference state;
        QString code, name, drive, file, deflt, unit;
    };
    struct Comparison {
        QString fileName;
        QVector<ParaFile::Value> values; // the file's values of this series that may be written
        QVector<Compared> rows;          // every parameter, then the file's foreign lines
        int parameters = 0;              // rows of this series
        int readOnly = 0;                // of those, read-only: not compared, not listed
        int count(Difference state) const;
    };
    // Reads `fileName` (lines for parameters this series lacks are kept as
    // NotInSeries rows) and compares it with the drive's values.  False with
    // *error when the file cannot be read.
    bool compare(const Catalogue &cat, const QString &fileName, Comparison *result, QString *error) const;
    static Comparison compare(const Catalogue &cat, const ParaStore &store, const QString &fileName,
                              const QVector<ParaFile::Value> &values, const QVector<ParaFile::Foreign> &foreign);

private:
    // Values are read by a series' catalogue: none loaded, no file can be.
    static bool seriesLoaded(const Catalogue &cat, QString *error);

    ParaStore m_store;
    Source m_source;
    quint64 m_generation = ~quint64(0);
    QStringList m_names;
    QVector<quint32> m_groups;
    QVector<quint32> m_counts;
    QVector<quint32> m_attributes;
};
