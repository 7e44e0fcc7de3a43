// The parameter transfer without any window, against the simulated drive:
// an upload and a download of every changed row, each checked against what
// the drive holds as libmodbus reads it past the program's link, and both cut
// short by a drive that stops answering half-way.

#include "demodrive.h"
#include "comdis.h"
#include "seriescatalogue.h"
#include "modbuspeer.h"
#include "paradocument.h"
#include "paratransfer.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class TstParaTransfer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void uploadWaitsForBusyLinkAndReadsEveryRow();
    void downloadAllReadsEachRowBackBeforeTheNext();
    void uploadWhileTheScopeSamples();
    void driveStopsAnsweringHalfWay_data();
    void driveStopsAnsweringHalfWay();

private:
    // The demo's groups 0 to 7 as the window's tree names them.
    static QVector<ParaTransfer::Group> shownGroups();
    int row(int group, int index) const { return m_series.catalogue().GetParaRow(group, index); }
    // What the drive holds for one parameter, read with libmodbus; the
    // program's link must be idle.
    static qint32 held(int group, int index, bool *ok);
    // Runs until finished(); false when it did not come in time.
    bool waitFinished(QSignalSpy &spy);
    ParaTransfer::Outcome outcome(const QSignalSpy &spy) const
    {
        return spy.isEmpty() ? ParaTransfer::Outcome() : spy.last().at(0).value<ParaTransfer::Outcome>();
    }

    ComDis m_dis;
    SeriesCatalogue m_series;
    std::unique_ptr<DemoDrive> m_demo;
    std::unique_ptr<ParaDocument> m_doc;
    std::unique_ptr<ParaTransfer> m_transfer;
};

void TstParaTransfer::init()
{
    m_demo.reset(new DemoDrive(m_dis, m_series));
    // A drive slow enough that a request is surely still in flight when the
    // test looks.
    QVERIFY(m_demo->connect({"--fault", "delay:20"}));
    m_doc.reset(new ParaDocument);
    QVERIFY(m_doc->sync(m_series.catalogue(), QString()));
    m_transfer.reset(new ParaTransfer(m_dis, m_doc->store()));
}

void TstParaTransfer::cleanup()
{
    m_transfer.reset();
    m_doc.reset();
    m_demo.reset();
}

QVector<ParaTransfer::Group> TstParaTransfer::shownGroups()
{
    QVector<ParaTransfer::Group> groups;
    for (int group = 0; group <= 7; ++group)
        groups.append({group, QStringLiteral("F%1").arg(group, 2, 10, QLatin1Char('0'))});
    return groups;
}

qint32 TstParaTransfer::held(int group, int index, bool *ok)
{
    const QVector<qint32> values = readDriveValues("ttySIM0", parameterAddress(group, index), 1);
    *ok = values.size() == 1;
    return values.value(0);
}

bool TstParaTransfer::waitFinished(QSignalSpy &spy)
{
    return !spy.isEmpty() || spy.wait(60000);
}

// Another user's request holds the link when the upload starts: the upload
// waits for it instead of taking the busy link for a lost one.  Every row is
// read once, in order, and holds what the drive holds.
void TstParaTransfer::uploadWaitsForBusyLinkAndReadsEveryRow()
{
    std::unique_ptr<ParamReply> other(m_dis.read(3, 0, 5));
    QCOMPARE(m_dis.pendingRequests(), 1);

    QVector<int> read; // every slot reported read, in the order reported
    connect(m_transfer.get(), &ParaTransfer::rowsRead, this, [&read](int first, int count) {
        for (int k = 0; k < count; ++k)
            read << first + k;
    });
    QSignalSpy progress(m_transfer.get(), &ParaTransfer::progress);
    QSignalSpy finished(m_transfer.get(), &ParaTransfer::finished);
    QVERIFY(m_transfer->upload(m_series.catalogue(), shownGroups()));
    QCOMPARE(m_transfer->kind(), ParaTransfer::Upload);
    // A second run is refused while this one is on.
    QVERIFY(!m_transfer->download(m_series.catalogue(), 1));
    QVERIFY(waitFinished(finished));

    const ParaTransfer::Outcome end = outcome(finished);
    QVERIFY(end.completed);
    QCOMPARE(end.status.log, QStringLiteral("Upload OK"));
    QVERIFY(end.unread.isEmpty());
    QCOMPARE(m_transfer->kind(), ParaTransfer::Idle);
    QCOMPARE(m_dis.pendingRequests(), 0);
    QCOMPARE(progress.last().at(0).toInt(), 8);
    QCOMPARE(progress.last().at(1).toInt(), 8);

    QVector<int> expected;
    for (int group = 0; group <= 7; ++group) {
        const int n = m_series.catalogue().GetGroupFuncNum(group);
        for (int index = 0; index < n; ++index)
            expected << row(group, index);
        const QVector<qint32> drive = readDriveValues("ttySIM0", parameterAddress(group, 0), n);
        QCOMPARE(drive.size(), n);
        for (int index = 0; index < n; ++index) {
            QCOMPARE(m_doc->store().origin(row(group, index)), ParaStore::Origin::Drive);
            // The first five of group 7 are the running motor.
            if (group != 7 || index >= 5)
                QCOMPARE(m_doc->store().value(row(group, index)), drive.at(index));
        }
    }
    QCOMPARE(read, expected);
    // The factory group was not asked for.
    QVERIFY(!m_doc->store().known(row(8, 0)));
}

// An upload started while a scope run samples shares the line with it: it
// completes with every value as the drive holds it, and the run goes on.
void TstParaTransfer::uploadWhileTheScopeSamples()
{
    QVERIFY(m_dis.SetSamplingTime(10));
    m_dis.SetScopeChannel(0, 0, 1);
    m_dis.SetScopeChannel(1, 7, 0);
    QVERIFY(m_dis.StartScope(ComThread::ScopeLoop));
    QTRY_VERIFY_WITH_TIMEOUT(m_dis.queuedScopeRows() > 0, 10000);

    QSignalSpy finished(m_transfer.get(), &ParaTransfer::finished);
    for (int run = 0; run < 3; ++run) {
        finished.clear();
        QVERIFY(m_transfer->upload(m_series.catalogue(), shownGroups()));
        QVERIFY(waitFinished(finished));
        const ParaTransfer::Outcome end = outcome(finished);
        QVERIFY2(end.completed, qPrintable(end.status.log));
        QCOMPARE(end.status.log, QStringLiteral("Upload OK"));
    }
    // Sampled all along.
    const size_t rows = m_dis.queuedScopeRows();
    QTRY_VERIFY_WITH_TIMEOUT(m_dis.queuedScopeRows() > rows, 5000);
    QVERIFY(m_dis.StopScope());
    QVERIFY(DemoDrive::waitIdle(m_dis));
    QTest::qWait(100);

    for (int group = 0; group <= 7; ++group) {
        const int n = m_series.catalogue().GetGroupFuncNum(group);
        const QVector<qint32> drive = readDriveValues("ttySIM0", parameterAddress(group, 0), n);
        QCOMPARE(drive.size(), n);
        // The first five of group 7 are the running motor.
        for (int index = group == 7 ? 5 : 0; index < n; ++index)
            QCOMPARE(m_doc->store().value(row(group, index)), drive.at(index));
    }
}

// Every unwritten row is written and read back before the next one goes;
// the drive then holds each, and the store has nothing left to write.
void TstParaTransfer::downloadAllReadsEachRowBackBeforeTheNext()
{
    const struct {
        int group, index;
    } edits[] = {{1, 2}, {3, 4}, {5, 1}};
    QVector<qint32> wanted;
    for (const auto &e : edits) {
        bool ok = false;
        const qint32 before = held(e.group, e.index, &ok);
        QVERIFY(ok);
        wanted << before + 7;
        QVERIFY(m_doc->edit(m_series.catalogue(), e.group, e.index, before + 7));
    }
    const QVector<ParaRow> rows = m_doc->unwrittenRows(m_series.catalogue());
    QCOMPARE(rows.size(), 3);

    QStringList steps;
    connect(m_transfer.get(), &ParaTransfer::rowWritten, this,
            [&steps](int r) { steps << QStringLiteral("write %1").arg(r); });
    connect(m_transfer.get(), &ParaTransfer::rowsRead, this,
            [&steps](int r, int count) { steps << QStringLiteral("read %1+%2").arg(r).arg(count); });
    QSignalSpy finished(m_transfer.get(), &ParaTransfer::finished);
    QVERIFY(m_transfer->downloadAll(m_series.catalogue(), rows));
    QVERIFY(waitFinished(finished));

    const ParaTransfer::Outcome end = outcome(finished);
    QVERIFY(end.completed);
    QCOMPARE(end.written, 3);
    QVERIFY(end.refused.isEmpty());
    QVERIFY(end.differs.isEmpty());
    QVERIFY(end.details.isEmpty());
    QCOMPARE(end.status.log, QStringLiteral("Download of all changed rows: 3 of 3 written and read back"));
    QStringList expected;
    for (const ParaRow &r : rows)
        expected << QStringLiteral("write %1").arg(r.row) << QStringLiteral("read %1+1").arg(r.row);
    QCOMPARE(steps, expected);
    QCOMPARE(m_doc->store().unwrittenCount(), 0);
    for (int k = 0; k < 3; ++k) {
        bool ok = false;
        QCOMPARE(held(edits[k].group, edits[k].index, &ok), wanted.at(k));
        QVERIFY(ok);
        QCOMPARE(m_doc->store().origin(row(edits[k].group, edits[k].index)), ParaStore::Origin::Drive);
    }
}

void TstParaTransfer::driveStopsAnsweringHalfWay_data()
{
    QTest::addColumn<bool>("upload");
    QTest::newRow("upload") << true;
    QTest::newRow("download of all changed rows") << false;
}

// The drive goes away right after the first answer.  The run ends, says
// why, keeps what it got, and leaves every row it did not write as the user
// wanted it, still to be written.
void TstParaTransfer::driveStopsAnsweringHalfWay()
{
    QFETCH(bool, upload);
    const int rows[] = {row(0, 1), row(0, 6), row(2, 3)};
    if (!upload) {
        m_doc->edit(m_series.catalogue(), 0, 1, 11);
        m_doc->edit(m_series.catalogue(), 0, 6, 66);
        m_doc->edit(m_series.catalogue(), 2, 3, 23);
    }

    // At the first answer the link is idle: what the drive holds then is
    // read with libmodbus, and then the drive stops.
    int answers = 0;
    QVector<qint32> heldAtStop;
    const auto stopDrive = [&] {
        if (answers++ > 0)
            return;
        const QVector<qint32> first = readDriveValues("ttySIM0", parameterAddress(0, 0), 8);
        heldAtStop = first;
        QCOMPARE(m_demo->drive->stop(), 0);
    };
    connect(m_transfer.get(), &ParaTransfer::rowsRead, this, stopDrive);
    QSignalSpy finished(m_transfer.get(), &ParaTransfer::finished);
    if (upload)
        QVERIFY(m_transfer->upload(m_series.catalogue(), shownGroups()));
    else
        QVERIFY(m_transfer->downloadAll(m_series.catalogue(), m_doc->unwrittenRows(m_series.catalogue())));
    QVERIFY(waitFinished(finished));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(heldAtStop.size(), 8);

    const ParaTransfer::Outcome end = outcome(finished);
    QVERIFY(!end.completed);
    QCOMPARE(m_transfer->kind(), ParaTransfer::Idle);
    QCOMPARE(m_dis.pendingRequests(), 0);
    // The cause names the port the drive took with it, and that the link
    // takes it up again by itself.
    const QString cause = QStringLiteral(" (port %1 is gone (").arg(QDir::current().filePath("ttySIM0"));
    const ParaStore &store = m_doc->store();
    if (upload) {
        QVERIFY2(end.status.log.startsWith(QStringLiteral("Connect Error!") + cause), qPrintable(end.status.log));
        // The first chunk arrived and is kept; nothing after it is known.
        for (int index = 0; index < 5; ++index) {
            QCOMPARE(store.origin(row(0, index)), ParaStore::Origin::Drive);
            QCOMPARE(store.value(row(0, index)), heldAtStop.at(index));
        }
        QVERIFY(!store.known(row(0, 5)));
        QVERIFY(!store.known(row(2, 3)));
        return;
    }
    QCOMPARE(end.written, 1);
    QVERIFY2(end.status.log.startsWith(
                 QStringLiteral("Download interrupted: 1 of 3 row(s) written; not written: 00:06, 02:03") + cause),
             qPrintable(end.status.log));
    // The first row reached the drive and was read back before it went.
    QCOMPARE(heldAtStop.at(1), 11);
    QCOMPARE(store.origin(rows[0]), ParaStore::Origin::Drive);
    QCOMPARE(store.value(rows[0]), 11);
    QCOMPARE(store.origin(rows[1]), ParaStore::Origin::Edited);
    QCOMPARE(store.value(rows[1]), 66);
    QCOMPARE(store.origin(rows[2]), ParaStore::Origin::Edited);
    QCOMPARE(store.value(rows[2]), 23);
    QCOMPARE(m_doc->unwrittenRows(m_series.catalogue()).size(), 2);
}

QTEST_MAIN(TstParaTransfer)
#include "tst_paratransfer.moc"
