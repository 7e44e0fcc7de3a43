/*
 * Runs one parameter transfer with the drive at a time: an upload of chosen groups, a download of
 * one group followed by a read-back of the whole group, or a download of a list of changed rows,
 * each read back right after its write. begin resets the run's state, and poll asks the step
 * function for the current kind to send the next request. replied takes the answer into the store
 * and calls poll again, so at most one reply is outstanding. Refusals and differing read-backs
 * gather in the outcome and in m_keep, and end puts the kept values back, returns to Idle and
 * emits finished.
 */
#include "paratransfer.h"

#include "catalogue.h"
#include "comdis.h"
#include "modbusframe.h"
#include "parafile.h"
#include "paramreply.h"

#include <QCoreApplication>

namespace {

ParaWords refusal(int exception)
{
    return {modbus::exceptionText(exception, true), modbus::exceptionText(exception)};
}

} // namespace

ParaTransfer::ParaTransfer(ComDis &dis, ParaStore &store, QObject *parent)
    : QObject(parent)
    , m_dis(dis)
    , m_store(store)
{
    // Registered so Outcome can travel through queued signal connections.
    qRegisterMetaType<ParaTransfer::Outcome>();
}

bool ParaTransfer::begin(Kind kind, const Catalogue &cat, const QString &logLine)
{
    // A call while a run is under way changes nothing and answers false.
    if (m_kind != Idle)
        return false;
    m_kind = kind;
    m_cat = &cat;
    m_outcome = Outcome();
    m_outcome.kind = kind;
    m_keep.clear();
    m_unreadNames.clear();
    m_groups.clear();
    m_rows.clear();
    m_groupAt = 0;
    m_rowAt = 0;
    m_chunk = 0;
    m_notWritten = 0;
    m_readOnly = 0;
    m_readBackDue = false;
    // Row -1 matches no store slot, so the read-back check in replied cannot fire before this run
    // has written anything.
    m_lastWritten = {-1, 0, ParaStore::Origin::NeverRead};
    WriteSysRecord(logLine);
    return true;
}

bool ParaTransfer::upload(const Catalogue &cat, const QVector<Group> &groups)
{
    if (!begin(Upload, cat, QStringLiteral("Start Load Data from inv")))
        return false;
    m_groups = groups;
    m_outcome.groups = groups.size();
    poll();
    return true;
}

bool ParaTransfer::download(const Catalogue &cat, int group)
{
    if (!begin(Download, cat, QStringLiteral("Start Download Data to inv")))
        return false;
    m_outcome.group = group;
    poll();
    return true;
}

bool ParaTransfer::downloadAll(const Catalogue &cat, const QVector<ParaRow> &rows)
{
    if (!begin(DownloadAll, cat, QStringLiteral("Download of all changed rows: %1 row(s)").arg(rows.size())))
        return false;
    m_rows = rows;
    poll();
    return true;
}

void ParaTransfer::poll()
{
    // No new request while one awaits its answer; replied calls poll again once that answer is
    // taken.
    if (m_kind == Idle || m_reply)
        return;
    switch (m_kind) {
    case Upload:
        stepUpload();
        break;
    case Download:
        stepDownload();
        break;
    case DownloadAll:
        stepDownloadAll();
        break;
    case Idle:
        break;
    }
}

void ParaTransfer::send(const Request &request, quint32 value)
{
    m_request = request;
    ParamReply *reply = request.write ? m_dis.write(quint8(request.group), quint8(request.index), value)
                                      : m_dis.read(quint8(request.group), quint8(request.index), request.count);
    // Ours until it has been answered; gone with the transfer.
    reply->setParent(this);
    m_reply = reply;
    connect(reply, &ParamReply::finished, this, &ParaTransfer::replied);
}

void ParaTransfer::replied()
{
    auto *reply = qobject_cast<ParamReply *>(sender());
    // Only the reply in flight is handled; any other sender is ignored.
    if (!reply || reply != m_reply)
        return;
    m_reply = nullptr;
    reply->deleteLater();
    const Request request = m_request;
    switch (reply->error()) {
    case ParamReply::NotSent:
    case ParamReply::NoAnswer:
        // A lost link ends the whole run at once, without poll, and the rest of the plan is
        // reported as not written.
        linkLost(reply->errorText());
        return;
    case ParamReply::Refused:
        refused(request, reply->exception());
        break;
    case ParamReply::NoError:
        if (request.write) {
            ++m_outcome.written;
            // Setting the same value again with origin Drive takes the slot out of the unwritten
            // count and records it as the drive's value.
            m_store.set(request.row, m_store.value(request.row), ParaStore::Origin::Drive);
            // Only DownloadAll reads each written row back by itself; Download reads the whole
            // group back after its last write.
            m_readBackDue = m_kind == DownloadAll;
            emit rowWritten(request.row);
            break;
        }
        // The values go straight into the store's slots through data(), row after row from the
        // request's first row.
        for (int k = 0; k < request.count && k < reply->values().size(); ++k)
            *m_store.data(request.row + k) = reply->values().at(k);
        m_store.markRead(request.row, request.count);
        // The read-back asks for the row just written, so comparing it with m_lastWritten, taken
        // before the write, shows whether the drive kept the user's value.
        if (m_kind == DownloadAll && request.row == m_lastWritten.row &&
            m_store.value(request.row) != m_lastWritten.value) {
            // The drive took the write but holds another value: the user's
            // value stays unwritten.
            m_outcome.differs << ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", "%1 reads back %2, not %3"))
                                     .arg(ParaFile::Code(request.group, request.index))
                                     .arg(ParaFile::OneLine(m_cat->FormatValue(request.row, double(m_store.value(request.row)))))
                                     .arg(ParaFile::OneLine(m_cat->FormatValue(request.row, double(m_lastWritten.value))));
            // Kept with its original origin, so end can put the user's value back after markRead
            // set the slot to Drive.
            m_keep.append(m_lastWritten);
        }
        emit rowsRead(request.row, request.count);
        break;
    }
    // Every answer, a refusal included, moves the run on to its next request.
    poll();
}

void ParaTransfer::refused(const Request &request, int exception)
{
    const ParaWords why = refusal(exception);
    if (request.write) {
        const ParaWords text = ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", "%1 refused: %2"))
                                   .arg(ParaFile::Code(request.group, request.index))
                                   .arg(why);
        m_outcome.refused << text;
        // A refused write is not read back in DownloadAll, but in Download the group's read-back
        // overwrites the slot; end restores this value and origin.
        m_keep.append({request.row, m_store.value(request.row), m_store.origin(request.row)});
        WriteSysRecord(QStringLiteral("Download: ") + text.log);
        emit rowRefused(request.row, why);
    } else if (m_kind == Upload) {
        const QString name = groupName(request.group);
        // A group appears once in the unread list however many of its chunks are refused, while
        // the log gets a line per refused chunk.
        if (!m_unreadNames.contains(name)) {
            m_unreadNames << name;
            m_outcome.unread << ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", "%1: %2 refused: %3"))
                                    .arg(name)
                                    .arg(rangeText(request))
                                    .arg(why);
        }
        WriteSysRecord(QStringLiteral("Upload: %1 not read, %2 refused: %3").arg(name, rangeText(request), why.log));
    } else {
        ++m_outcome.readBackRefused;
        WriteSysRecord(QStringLiteral("Download: read-back of %1 refused: %2").arg(rangeText(request), why.log));
    }
}

bool ParaTransfer::readChunk(int group, bool *missing)
{
    *missing = false;
    // An offset of -1 marks a group the catalogue does not have.
    if (m_cat->GetGroupOffset(group) == -1) {
        *missing = true;
        return false;
    }
    const int n = m_cat->GetGroupFuncNum(group);
    // Every chunk of the group has been asked for: false, with missing left false.
    if (m_chunk >= n)
        return false;
    const int row = m_cat->FindParaRow(group, m_chunk);
    if (!m_store.has(row)) {
        *missing = true;
        return false;
    }
    // A chunk is capped by ChunkSize, by the group's parameters still to ask for, and by the
    // store's end; with 25 parameters and m_chunk at 20, no more than 5 are asked.
    const int count = qMin(qMin(n - m_chunk, int(ChunkSize)), m_store.size() - row);
    // The answer fills slots from row onward, one per parameter, so the group's later parameters
    // are taken to follow its first in the store.
    send({false, group, m_chunk, row, count});
    m_chunk += count;
    return true;
}

void ParaTransfer::stepUpload()
{
    const int n = m_groups.size();
    // Groups that send nothing, missing or empty, are passed over in this same call; the loop
    // returns at the first chunk sent.
    while (m_groupAt < n) {
        const Group &group = m_groups.at(m_groupAt);
        bool missing = false;
        const bool sent = readChunk(group.number, &missing);
        if (missing) {
            // The message names the group's position in the list, not its number.
            emit message(QCoreApplication::translate("MDIPara", "Group ") + QString::number(m_groupAt) +
                         QCoreApplication::translate("MDIPara", " upload error!"));
            m_unreadNames << group.name;
            m_outcome.unread << ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", "%1: not in the catalogue")).arg(group.name);
            WriteSysRecord(QStringLiteral("Upload: %1 not read: group %2 is not in the catalogue")
                               .arg(group.name)
                               .arg(group.number));
        }
        // The group is done once its last chunk is asked for.
        if (!sent || m_chunk >= m_cat->GetGroupFuncNum(group.number)) {
            m_chunk = 0;
            ++m_groupAt;
        }
        emit progress(n, m_groupAt);
        if (sent)
            return;
    }
    finishUpload();
}

void ParaTransfer::finishUpload()
{
    const int n = m_groups.size();
    // An upload with unread groups still ends as completed, keeping what it did read.
    if (m_outcome.unread.isEmpty()) {
        WriteSysRecord(QStringLiteral("Upload OK: %1 group(s) read").arg(n));
        end(ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", "Upload OK")), true);
        return;
    }
    const ParaWords status = ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", "Upload incomplete, not read: %1"))
                                 .arg(m_unreadNames.join(QStringLiteral(", ")));
    // The values of the groups read are kept and shown.
    WriteSysRecord(status.log + QStringLiteral("; the values of the other %1 group(s) are kept")
                                    .arg(n - m_unreadNames.size()));
    end(status, true);
}

void ParaTransfer::stepDownload()
{
    const int group = m_outcome.group;
    // A negative parameter count is taken as no rows.
    const int rows = qMax(0, m_cat->GetGroupFuncNum(group));
    // Rows never read and read-only rows are skipped within this call; each write returns at once
    // and waits for its answer.
    while (m_rowAt < rows) {
        const int row = m_cat->FindParaRow(group, m_rowAt);
        // Values never read are nobody's choice: they are not written.
        if (!m_store.known(row)) {
            ++m_notWritten;
            ++m_rowAt;
            continue;
        }
        // What the drive only shows is read back, never written.
        if (m_cat->IsRowReadOnly(row)) {
            ++m_readOnly;
            ++m_rowAt;
            continue;
        }
        const quint32 value = quint32(m_store.value(row));
        send({true, group, m_rowAt, row, 1}, value);
        ++m_rowAt;
        emit message(QCoreApplication::translate("MDIPara", "Write Group is %1 Index is %2 Data is %3 i is %4")
                         .arg(group)
                         .arg(m_request.index)
                         .arg(value)
                         .arg(m_rowAt));
        emit progress(int(rows * 1.5), m_rowAt);
        return;
    }
    // Then the whole group is read back.
    if (m_rowAt == rows) {
        bool missing = false;
        const bool sent = readChunk(group, &missing);
        if (!sent || m_chunk >= m_cat->GetGroupFuncNum(group)) {
            m_chunk = 0;
            ++m_rowAt;
        }
        if (sent) {
            emit progress(int(rows * 1.5), m_rowAt);
            return;
        }
    }
    finishDownload();
}

void ParaTransfer::finishDownload()
{
    const int group = m_outcome.group;
    ParaWords status = ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", "Download OK"));
    // A refusal list replaces "Download OK", and the never-read count is added only when nothing
    // was refused.
    if (!m_outcome.refused.isEmpty())
        status = ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", "Download finished, the drive refused %1 row(s): %2"))
                     .arg(m_outcome.refused.size())
                     .arg(ParaWords::join(m_outcome.refused, QStringLiteral("; ")));
    else if (m_notWritten > 0)
        status = status + ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", ", %1 row(s) never read were not written"))
                              .arg(m_notWritten);
    if (m_readOnly > 0)
        status = status + ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", ", %1 read-only row(s) not written")).arg(m_readOnly);
    if (m_outcome.readBackRefused > 0)
        status = status + ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", " (read-back refused %1 time(s))"))
                              .arg(m_outcome.readBackRefused);
    WriteSysRecord(QStringLiteral("Download of group %1: %2 written, %3 refused, %4 never read and not written, "
                                  "%5 read-only and not written")
                       .arg(group)
                       .arg(m_outcome.written)
                       .arg(m_outcome.refused.size())
                       .arg(m_notWritten)
                       .arg(m_readOnly));
    end(status, true);
}

void ParaTransfer::stepDownloadAll()
{
    const int total = m_rows.size();
    // After a write the drive took, the next poll reads that row back before writing the next;
    // m_rowAt has already moved on, hence m_rowAt - 1.
    if (m_readBackDue) {
        m_readBackDue = false;
        const ParaRow &p = m_rows.at(m_rowAt - 1);
        send({false, p.group, p.index, p.row, 1});
        return;
    }
    if (m_rowAt < total) {
        const ParaRow &p = m_rows.at(m_rowAt);
        const qint32 value = m_store.value(p.row);
        // Taken before sending, both for the read-back comparison and for m_keep should the value
        // differ.
        m_lastWritten = {p.row, value, m_store.origin(p.row)};
        send({true, p.group, p.index, p.row, 1}, quint32(value));
        ++m_rowAt;
        emit progress(total, m_rowAt);
        emit message(QCoreApplication::translate("MDIPara", "Writing %1 (%2 of %3)")
                         .arg(ParaFile::Code(p.group, p.index))
                         .arg(m_rowAt)
                         .arg(total));
        return;
    }
    finishDownloadAll();
}

void ParaTransfer::finishDownloadAll()
{
    // Verify report: written and read back, refused with the drive's reason,
    // read back with another value.
    const int total = m_rows.size();
    // Each differing read-back is a write the drive took, so it leaves the confirmed count; 5
    // written with 1 differing gives 4.
    const int confirmed = m_outcome.written - m_outcome.differs.size();
    QString status = QCoreApplication::translate("MDIPara", "Download of all changed rows: %1 of %2 written and read back")
                         .arg(confirmed)
                         .arg(total);
    QVector<ParaWords> &lines = m_outcome.details;
    if (!m_outcome.refused.isEmpty()) {
        status += QCoreApplication::translate("MDIPara", ", %n refused", nullptr, m_outcome.refused.size());
        lines << ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", "Refused by the drive:")) << m_outcome.refused;
    }
    if (!m_outcome.differs.isEmpty()) {
        status += QCoreApplication::translate("MDIPara", ", %n read back different", nullptr, m_outcome.differs.size());
        lines << ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", "Read back with another value:")) << m_outcome.differs;
    }
    if (m_outcome.readBackRefused > 0)
        status += QCoreApplication::translate("MDIPara", ", read-back refused %n time(s)", nullptr, m_outcome.readBackRefused);
    WriteSysRecord(QStringLiteral("Download of all changed rows: %1 of %2 written and read back, %3 refused, "
                                  "%4 read back different, read-back refused %5 time(s)")
                       .arg(confirmed)
                       .arg(total)
                       .arg(m_outcome.refused.size())
                       .arg(m_outcome.differs.size())
                       .arg(m_outcome.readBackRefused) +
                   (lines.isEmpty() ? QString() : QStringLiteral(": ") + ParaWords::join(lines, QStringLiteral("; ")).log));
    end({status, status}, true);
}

void ParaTransfer::linkLost(const QString &cause)
{
    // A broken upload gets a short status; a broken download lists what it did not write.
    if (m_kind == Upload) {
        const ParaWords text = ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", "Connect Error!"));
        end(cause.isEmpty() ? text : text + ParaWords::same(QStringLiteral(" (") + cause + QLatin1Char(')')), false);
        return;
    }
    end(interrupted(cause), false);
}

ParaWords ParaTransfer::interrupted(const QString &cause) const
{
    // The row in flight may or may not have reached the drive: it is counted
    // as not written and stays marked.
    const bool writing = m_request.write;
    QStringList notWritten;
    int planned = 0;
    if (m_kind == DownloadAll) {
        planned = m_rows.size();
        // While writing, m_rowAt has already passed the row in flight, so the list starts one
        // earlier: with 4 rows and the link lost writing the second (m_rowAt 2), rows 2 to 4 are
        // listed.
        for (int k = qMax(0, writing ? m_rowAt - 1 : m_rowAt); k < m_rows.size(); ++k)
            notWritten << ParaFile::Code(m_rows.at(k).group, m_rows.at(k).index);
    } else {
        const int group = m_outcome.group;
        const int rows = qMax(0, m_cat->GetGroupFuncNum(group));
        // While writing, the request's index is the row in flight; during the read-back m_rowAt is
        // at least rows, so the check below lists nothing.
        const int from = writing ? m_request.index : m_rowAt;
        for (int index = 0; index < rows; ++index) {
            if (!m_store.known(m_cat->FindParaRow(group, index)))
                continue;
            // Planned counts only rows that hold a known value, matching what stepDownload would
            // try to write.
            ++planned;
            if (index >= from && from < rows)
                notWritten << ParaFile::Code(group, index);
        }
    }
    ParaWords text = ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", "Download interrupted: %1 of %2 row(s) written"))
                         .arg(m_outcome.written)
                         .arg(planned);
    if (!notWritten.isEmpty())
        text = text + ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", "; not written: %1")).arg(notWritten.join(QStringLiteral(", ")));
    if (!m_outcome.refused.isEmpty())
        text = text + ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", "; refused: %1"))
                          .arg(ParaWords::join(m_outcome.refused, QStringLiteral(", ")));
    return cause.isEmpty() ? text : text + ParaWords::same(QStringLiteral(" (") + cause + QLatin1Char(')'));
}

void ParaTransfer::end(const ParaWords &status, bool completed)
{
    // Completed runs log their summary in the finish functions; only a broken-off run is logged
    // here.
    if (!completed)
        WriteSysRecord((m_kind == Upload ? QStringLiteral("Upload: ") : QStringLiteral("Download: ")) + status.log);
    // What the drive refused to take stays as the user wanted it, marked as
    // not written, whatever the read-back found.
    for (const Keep &keep : qAsConst(m_keep))
        m_store.set(keep.row, keep.value, keep.origin);
    m_keep.clear();
    m_kind = Idle;
    m_request = Request();
    m_outcome.completed = completed;
    m_outcome.status = status;
    // Copied so the handler gets this run's outcome even if it starts a new run, whose begin
    // resets m_outcome.
    const Outcome outcome = m_outcome;
    // Last: a handler may start the next run.
    emit finished(outcome);
}

QString ParaTransfer::groupName(int group) const
{
    const int position = m_cat->GetGroupOffset(group);
    // A group with no name position is called "group N".
    return position >= 0 && position < m_cat->LGroupName.size() ? m_cat->LGroupName.at(position)
                                                                 : QStringLiteral("group %1").arg(group);
}

QString ParaTransfer::rangeText(const Request &request)
{
    const QString first = ParaFile::Code(request.group, request.index);
    // A multi-row request shows as first-last, for example index 3 with count 4 spans the codes of
    // indexes 3 to 6.
    return request.count > 1 ? first + QLatin1Char('-') + ParaFile::Code(request.group, request.index + request.count - 1)
                             : first;
}
