/*
 * Keeps one ParaStore sized to the loaded catalogue and changes it through the edits, the loaded
 * report values and the comparison, writing each step to the run log with WriteSysRecord. sync
 * should run whenever the catalogue or the drive may have changed, because it resets the store and
 * the copies of the catalogue tables it compares against. A report is opened by checking that a
 * series is loaded, reading it with ParaFile::Read and keeping only the rows ParaFile::Writable
 * allows; take then stores those values. The counting methods and compare walk the ReportGroups
 * groups and map each code to its store slot with FindParaRow.
 */
#include "paradocument.h"

#include "catalogue.h"

#include <QCoreApplication>
#include <QHash>

bool ParaDocument::sync(const Catalogue &cat, const QString &drive)
{
    const bool otherCatalogue = cat.generation() != m_generation;
    // The same catalogue generation with the same drive text (two empty texts included) leaves
    // everything as it is.
    if (!otherCatalogue && drive == m_source.drive)
        return false;
    // Loading the same series again keeps the values, unwritten edits
    // included, as long as they are read the same way.
    const bool sameTables = cat.series() == m_source.series && m_store.size() == cat.GetTotalFunc() &&
                            m_names == cat.LFuncCodeName && m_groups == cat.VNumGroup &&
                            m_counts == cat.VNumFunc && m_attributes == cat.VParaAttribute;
    // Only a change from one named drive to another counts: an empty drive before or now keeps the
    // values, so values taken from files before any link stay with the first drive chosen.
    const bool otherDrive = !m_source.drive.isEmpty() && !drive.isEmpty() && drive != m_source.drive;
    // The generation is recorded even when the store is kept below, so a later call with this
    // catalogue and drive returns at the first test.
    m_generation = cat.generation();
    // The old source is kept only to name it in the log line.
    const Source before = m_source;
    if (!drive.isEmpty())
        m_source.drive = drive;
    // A new generation whose series, size and tables all match the copies from the last reset
    // keeps every value.
    if (sameTables && !otherDrive)
        return false;
    // Counted before the reset, which loses them.
    const int unwritten = m_store.unwrittenCount();
    // No log line on the first load, when no series was held yet.
    if (!before.series.isEmpty()) {
        const auto name = [](const Source &s) {
            return s.series + QStringLiteral(" / ") + (s.drive.isEmpty() ? QStringLiteral("no drive") : s.drive);
        };
        // Set here so the message names the new series; the assignment below covers the case
        // without a message.
        m_source.series = cat.series();
        WriteSysRecord(QStringLiteral("MDIPara: the values of %1 are dropped for %2: every row is unread%3")
                           .arg(name(before), name(m_source),
                                unwritten ? QStringLiteral(", %1 unwritten value(s) with them").arg(unwritten)
                                          : QString()));
    }
    m_source.series = cat.series();
    // Every row becomes never read, edits and loaded values included.
    m_store.reset(cat.GetTotalFunc());
    // These copies are what the next sync compares against to decide whether the tables are the
    // same.
    m_names = cat.LFuncCodeName;
    m_groups = cat.VNumGroup;
    m_counts = cat.VNumFunc;
    m_attributes = cat.VParaAttribute;
    return true;
}

int ParaDocument::discardUnwritten()
{
    // The count comes from the store; nothing is logged when it is zero.
    const int dropped = m_store.dropUnwritten();
    if (dropped)
        WriteSysRecord(QStringLiteral("MDIPara: %1 unwritten value(s) dropped").arg(dropped));
    return dropped;
}

bool ParaDocument::edit(const Catalogue &cat, int group, int index, qint32 value)
{
    const int row = cat.FindParaRow(group, index);
    // A slot the store does not hold is answered false with no log line.
    if (!m_store.has(row))
        return false;
    if (cat.IsRowReadOnly(row)) {
        WriteSysRecord(QStringLiteral("Edit %1 refused: the drive only shows it").arg(ParaFile::Code(group, index)));
        return false;
    }
    // Taken before set, so the log can show the old value, or that none was ever read.
    const qint32 before = m_store.value(row);
    const bool wasKnown = m_store.known(row);
    // The drive's own value entered again is nothing to write.
    const bool same = m_store.driveKnown(row) && m_store.driveValue(row) == value;
    // With Origin::Drive the row does not count as unwritten; for example, with the drive holding
    // 50, entering 50 leaves nothing to download, while entering 51 marks it Edited.
    m_store.set(row, value, same ? ParaStore::Origin::Drive : ParaStore::Origin::Edited);
    WriteSysRecord(QStringLiteral("Edit %1 %2: %3 -> %4%5")
                       .arg(ParaFile::Code(group, index), cat.GetParaName(group, index),
                            wasKnown ? ParaFile::OneLine(cat.FormatValue(row, double(before))) : QStringLiteral("(never read)"),
                            ParaFile::OneLine(cat.FormatValue(row, double(value))),
                            same ? QStringLiteral(" (what the drive holds)") : QStringLiteral(" (not yet written)")));
    return true;
}

int ParaDocument::take(const QVector<ParaFile::Value> &values)
{
    // Values are stored in order, so if a row appears twice the later value is the one kept.
    for (const ParaFile::Value &v : values) {
        const bool same = m_store.driveKnown(v.row) && m_store.driveValue(v.row) == v.value;
        m_store.set(v.row, v.value, same ? ParaStore::Origin::Drive : ParaStore::Origin::File);
    }
    // This is the store's total of unwritten rows, edits made earlier included, not just the ones
    // set here.
    return m_store.unwrittenCount();
}

bool ParaDocument::save(const Catalogue &cat, ParaFile::Layout layout, const QString &fileName, QString *error,
                        const ParaFile::Source &source)
{
    // Write fills *error on either failure; no value in the store changes here.
    switch (ParaFile::Write(layout, cat, m_store, fileName, error, source)) {
    case ParaFile::WriteResult::OpenFailed:
    case ParaFile::WriteResult::WriteFailed:
        WriteSysRecord(QStringLiteral("Save of %1 failed: %2").arg(fileName, *error));
        return false;
    case ParaFile::WriteResult::Written:
        break;
    }
    // Counts over the whole store, so the log shows how many rows had a value and how many were
    // written without one.
    int known = 0;
    for (int row = 0; row < m_store.size(); ++row)
        known += m_store.known(row) ? 1 : 0;
    WriteSysRecord(QStringLiteral("Saved %1 to %2: %3 value(s) known, %4 never read")
                       .arg(layout == ParaFile::ParaLayout ? QStringLiteral("parameters file") : QStringLiteral("data file"),
                            fileName)
                       .arg(known)
                       .arg(m_store.size() - known));
    return true;
}

bool ParaDocument::seriesLoaded(const Catalogue &cat, QString *error)
{
    // Both are needed: a series name and at least one parameter.
    if (!cat.series().isEmpty() && cat.GetTotalFunc() > 0)
        return true;
    // Every line of the file would be "not a parameter of this series".
    *error = QCoreApplication::translate("MDIPara", "No drive series is loaded: choose one in Settings and press OK, "
                                                   "then open the file again.");
    return false;
}

int ParaDocument::load(const Catalogue &cat, const QString &fileName, QString *error, QStringList *notes)
{
    QVector<ParaFile::Value> values;
    ParaFile::ReadInfo info;
    // Read gets no foreign list, so any line for a parameter this series lacks refuses the whole
    // file, and nothing is taken.
    if (!seriesLoaded(cat, error) || !ParaFile::Read(cat, fileName, &values, error, nullptr, &info)) {
        WriteSysRecord(QStringLiteral("Open parameters file %1 refused: %2").arg(fileName, *error));
        return -1;
    }
    int notShown = 0, readOnly = 0;
    // Values of hidden groups and read-only rows are dropped here and only reported as notes.
    values = ParaFile::Writable(cat, values, &notShown, &readOnly);
    QStringList said = info.notes;
    if (notShown > 0)
        said << QStringLiteral("%1 value(s) of groups not shown were not taken").arg(notShown);
    if (readOnly > 0)
        said << QStringLiteral("%1 value(s) of read-only rows were not taken").arg(readOnly);
    const int waiting = take(values);
    WriteSysRecord(QStringLiteral("Opened %1: %2 value(s) taken, %3 not yet written").arg(fileName).arg(values.size()).arg(waiting) +
                   (said.isEmpty() ? QString() : QStringLiteral("; ") + said.join(QStringLiteral("; "))));
    if (notes)
        *notes = said;
    // The number of values taken, which can be larger than the number waiting for a download
    // logged above.
    return values.size();
}

QString ParaDocument::proposedName(const QString &series, ParaFile::Layout layout, const QDateTime &when)
{
    // A series "X" gives "X_", then the time as yyyy-MM-dd_HHmm, then "_para.txt" or "_data.txt";
    // with no series the name starts with the date.
    return (series.isEmpty() ? QString() : series + QLatin1Char('_')) +
           when.toString(QStringLiteral("yyyy-MM-dd_HHmm")) +
           (layout == ParaFile::ParaLayout ? QStringLiteral("_para.txt") : QStringLiteral("_data.txt"));
}

int ParaDocument::unwrittenIn(const Catalogue &cat, const QVector<int> &groups) const
{
    // With nothing unwritten anywhere, the walk over the groups is skipped.
    if (m_store.unwrittenCount() == 0)
        return 0;
    int waiting = 0;
    for (int group : groups) {
        const int n = cat.GetGroupFuncNum(group);
        for (int index = 0; index < n; ++index)
            waiting += m_store.unwritten(cat.FindParaRow(group, index)) ? 1 : 0;
    }
    return waiting;
}

int ParaDocument::knownIn(const Catalogue &cat, int group) const
{
    const int n = cat.GetGroupFuncNum(group);
    int known = 0;
    for (int index = 0; index < n; ++index)
        known += m_store.known(cat.FindParaRow(group, index)) ? 1 : 0;
    return known;
}

QVector<ParaRow> ParaDocument::unwrittenRows(const Catalogue &cat, int *skipped) const
{
    QVector<ParaRow> rows;
    int notWritten = 0;
    // ReportGroups gives groups in ascending order and the index rises inside each group, so the
    // rows come out in code order.
    for (int group : ParaFile::ReportGroups(cat)) {
        const int n = cat.GetGroupFuncNum(group);
        for (int index = 0; index < n; ++index) {
            const int row = cat.FindParaRow(group, index);
            if (!m_store.unwritten(row))
                continue;
            // A hidden group or a read-only row is counted, not returned.
            if (ParaFile::WhyNotWritten(cat, group, index) != ParaFile::Skip::None)
                ++notWritten;
            else
                rows.append({group, index, row});
        }
    }
    if (skipped)
        *skipped = notWritten;
    return rows;
}

int ParaDocument::Comparison::count(Difference state) const
{
    int n = 0;
    // Same rows are counted as well when asked for Same.
    for (const Compared &c : rows)
        n += c.state == state ? 1 : 0;
    return n;
}

bool ParaDocument::compare(const Catalogue &cat, const QString &fileName, Comparison *result, QString *error) const
{
    QVector<ParaFile::Value> values;
    QVector<ParaFile::Foreign> foreign;
    // Lines for parameters this series lacks are shown, not refused: the
    // comparison is there to find them.
    if (!seriesLoaded(cat, error) || !ParaFile::Read(cat, fileName, &values, error, &foreign)) {
        WriteSysRecord(QStringLiteral("Compare with %1 refused: %2").arg(fileName, *error));
        return false;
    }
    *result = compare(cat, m_store, fileName, values, foreign);
    // Only what may be written can be taken into the window.
    int notShown = 0, readOnly = 0;
    // Only these filtered values are handed on when the user takes the file's values.
    result->values = ParaFile::Writable(cat, values, &notShown, &readOnly);
    WriteSysRecord(QStringLiteral("Compare with %1: %2 differ, %3 not read from the drive, %4 not in the file, "
                                  "%5 not in this series, %6 read-only not compared")
                       .arg(fileName)
                       .arg(result->count(Difference::Differs))
                       .arg(result->count(Difference::NotRead))
                       .arg(result->count(Difference::NotInFile))
                       .arg(result->count(Difference::NotInSeries))
                       .arg(result->readOnly));
    return true;
}

ParaDocument::Comparison ParaDocument::compare(const Catalogue &cat, const ParaStore &store, const QString &fileName,
                                               const QVector<ParaFile::Value> &values,
                                               const QVector<ParaFile::Foreign> &foreign)
{
    Comparison result;
    result.fileName = fileName;
    result.values = values;
    // Keyed by store slot; if a row were given twice, QHash::insert keeps the last value.
    QHash<int, qint32> inFile;
    for (const ParaFile::Value &v : values)
        inFile.insert(v.row, v.value);
    for (int group : ParaFile::ReportGroups(cat)) {
        const int n = cat.GetGroupFuncNum(group);
        for (int index = 0; index < n; ++index) {
            const int row = cat.FindParaRow(group, index);
            // Read-only rows count here too, which is why readOnly is a share of parameters.
            ++result.parameters;
            // What the drive only shows (live values) differs by nature.
            if (cat.IsRowReadOnly(row)) {
                ++result.readOnly;
                continue;
            }
            const bool drive = store.driveKnown(row);
            const auto file = inFile.constFind(row);
            const bool hasFile = file != inFile.constEnd();
            // Neither side knowing a value is no difference.
            Difference state = Difference::Same;
            // For example: no file line but a read value gives NotInFile; a file line and no read
            // value gives NotRead; both present and 10 against 12 gives Differs.
            if (!hasFile)
                state = drive ? Difference::NotInFile : Difference::Same;
            else if (!drive)
                state = Difference::NotRead;
            else if (store.driveValue(row) != file.value())
                state = Difference::Differs;
            // A side without a value shows an empty cell; multi-line texts are flattened with
            // OneLine.
            result.rows.append({state, ParaFile::Code(group, index), cat.GetParaName(group, index),
                                drive ? ParaFile::OneLine(cat.FormatValue(row, double(store.driveValue(row)))) : QString(),
                                hasFile ? ParaFile::OneLine(cat.FormatValue(row, double(file.value()))) : QString(),
                                ParaFile::OneLine(cat.GetOrgValueText(group, index)),
                                cat.GetParaUnit(group, index).trimmed()});
        }
    }
    // Foreign lines follow all of this series' rows, with no drive value, default or unit.
    for (const ParaFile::Foreign &f : foreign)
        result.rows.append({Difference::NotInSeries, f.code, f.name, QString(), ParaFile::OneLine(f.value), QString(),
                            QString()});
    return result;
}
