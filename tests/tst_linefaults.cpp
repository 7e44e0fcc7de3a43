// A line that misbehaves as real ones do: answers that come late now and
// then, or always somewhat late.  An upload must put every value in its
// place and a download must write every value where it belongs, both read
// back past the program with libmodbus; the scope's samples must carry the
// values of their own request.

#include "acquisition.h"
#include "comthread.h"
#include "demodrive.h"
#include "drivesimprocess.h"
#include "comdis.h"
#include "seriescatalogue.h"
#include "mdipara.h"
#include "modbuspeer.h"
#include "notice.h"

#include <QStatusBar>
#include <QtMath>
#include <QTest>
#include <QToolButton>

class TstLineFaults : public QObject
{
    Q_OBJECT

private slots:
    void uploadAndDownloadKeepEveryValueInPlace_data();
    void uploadAndDownloadKeepEveryValueInPlace();
    void scopeSamplesKeepTheirPlace();

private:
    ComDis m_dis;
    SeriesCatalogue m_series;
};

void TstLineFaults::uploadAndDownloadKeepEveryValueInPlace_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("timeoutMs"); // 0: the default
    QTest::newRow("every 3rd answer 150 ms late") << "late:3:150" << 0;
    QTest::newRow("every 4th answer 100 ms late") << "late:4:100" << 0;
    QTest::newRow("a slow drive, 70 ms") << "delay:70" << 0;
    // A time-out shorter than the lateness: the late answers come while the
    // link waits for a quiet line, and none meets another request.
    QTest::newRow("150 ms late, 60 ms time-out") << "late:3:150" << 60;
    QTest::newRow("100 ms late, 60 ms time-out") << "late:4:100" << 60;
}

void TstLineFaults::uploadAndDownloadKeepEveryValueInPlace()
{
    QFETCH(QString, fault);
    QFETCH(int, timeoutMs);
    LinkTiming timing;
    if (timeoutMs > 0) {
        timing.timeoutMs = timeoutMs;
        timing.retries = 5;
    }
    m_dis.SetLinkTiming(timing);
    DemoDrive demo(m_dis, m_series);
    QVERIFY(demo.connect({"--fault", fault}));
    Notice::Recorder notices;
    MDIPara window(m_dis, m_series);
    window.InitUI();

    window.toolButton("pbReadAll")->click();
    QTRY_COMPARE_WITH_TIMEOUT(window.commState(), int(MDIPara::CommIdle), 120000);
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Upload OK"));
    int compared = 0;
    for (int group = 0; group <= 7; ++group) {
        const int n = m_series.catalogue().GetGroupFuncNum(group);
        const QVector<qint32> held = readDriveValues("ttySIM0", 0x8000 + group * 0x100, n);
        QCOMPARE(held.size(), n);
        for (int index = 0; index < n; ++index) {
            if (group == 7 && index < 5)
                continue; // live motor values
            const int row = m_series.catalogue().GetParaRow(group, index);
            QVERIFY2(window.store().value(row) == held.at(index),
                     qPrintable(QStringLiteral("%1:%2 window %3 drive %4")
                                    .arg(group)
                                    .arg(index)
                                    .arg(window.store().value(row))
                                    .arg(held.at(index))));
            ++compared;
        }
    }
    QVERIFY(compared > 100);

    // Every row of group 0 gets a value of its own; each must land in its
    // own parameter.
    const int n = m_series.catalogue().GetGroupFuncNum(0);
    for (int index = 0; index < n; ++index)
        window.getInputData(0, uint(index), uint(index + 1));
    window.toolButton("PbDownLoadAll")->click();
    QTRY_COMPARE_WITH_TIMEOUT(window.commState(), int(MDIPara::CommIdle), 120000);
    QCOMPARE(window.store().unwrittenCount(), 0);
    QVector<qint32> expected;
    for (int index = 0; index < n; ++index)
        expected << index + 1;
    QCOMPARE(readDriveValues("ttySIM0", 0x8000, n), expected);
    m_dis.SetLinkTiming(LinkTiming());
}

// Sampling at 10 ms through a drive that holds every 10th answer 100 ms:
// every row holds the values of its own four parameters, the late answers
// cost only the time they were late, and the gaps are counted.
void TstLineFaults::scopeSamplesKeepTheirPlace()
{
    DriveSimProcess drive({"--link", "ttyLATE0", "--baud", "115200", "--pace", "--fault", "late:10:100"});
    QVERIFY2(drive.start(), qPrintable(drive.errors()));
    ComThread worker;
    QVERIFY(worker.SetSamplingTime(10));
    QVERIFY(worker.InitModbus("ttyLATE0", 115200, 'N', 8, 1, 5, 5));
    // Stored parameters of distinct values, as the drive holds them.
    const int codes[4][2] = {{0, 1}, {0, 3}, {1, 1}, {1, 2}};
    double expected[4];
    for (int ch = 0; ch < 4; ++ch) {
        QVERIFY(worker.SetScopeChannel(ch, codes[ch][0], codes[ch][1]));
        quint32 v = 0;
        worker.StartThread();
        QVERIFY(worker.ReadPara(quint8(codes[ch][0]), quint8(codes[ch][1]), &v, 1));
        QTRY_VERIFY_WITH_TIMEOUT(worker.IsIdle(), 10000);
        QVERIFY(worker.IsCommOk());
        expected[ch] = qint32(v);
    }
    QVERIFY(worker.StartScope(ComThread::ScopeLoop));
    QTest::qWait(4000);
    QVERIFY(worker.StopScope());
    QVERIFY2(worker.queuedRows() > 150, qPrintable(QStringLiteral("%1 rows; %2").arg(worker.queuedRows()).arg(worker.LastFailure())));

    Acquisition run;
    run.start(10);
    double row[5];
    int rows = 0;
    while (worker.queuedRows() > 0) {
        if (!worker.PopSample(row))
            continue;
        for (int ch = 0; ch < 4; ++ch) {
            // The stored integer, scaled by the parameter's decimals.
            bool matches = false;
            for (double scale : {1.0, 10.0, 100.0, 1000.0})
                matches = matches || qRound64(row[ch] * scale) == qint64(expected[ch]);
            QVERIFY2(matches, qPrintable(QStringLiteral("row %1 channel %2: %3, the drive holds %4")
                                             .arg(rows)
                                             .arg(ch)
                                             .arg(row[ch])
                                             .arg(expected[ch])));
        }
        run.take(row[4]);
        ++rows;
    }
    QVERIFY2(rows > 150, qPrintable(QString::number(rows)));
    // About one answer in ten is late: each costs its 100 ms, no more.
    QVERIFY2(run.gaps >= 3, qPrintable(QString::number(run.gaps)));
    QVERIFY2(run.lost <= run.gaps * 12, qPrintable(QStringLiteral("%1 lost in %2 gaps").arg(run.lost).arg(run.gaps)));
    QVERIFY2(run.longestGapMs < 250, qPrintable(QString::number(run.longestGapMs)));
}

QTEST_MAIN(TstLineFaults)
#include "tst_linefaults.moc"
