// A line that misbehaves as real ones do: answers that come late now and
// then, or always somewhat late.  An upload must put every value in its
// place and a download must write every value where it belongs, both read
// back past the program with libmodbus; the scope's samples must carry the
// values of their own request, at the time that request reached the drive;
// a lost sample costs about one period; junk before an answer is skipped.

#include "acquisition.h"
#include "cliprocess.h"
#include "comthread.h"
#include "demodrive.h"
#include "drivesimprocess.h"
#include "comdis.h"
#include "seriescatalogue.h"
#include "mdipara.h"
#include "modbuspeer.h"
#include "notice.h"

#include "framelog.h"
#include "testdir.h"

#include <QElapsedTimer>
#include <QFile>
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
    void scopeRowsCarryTheirRequestsTime_data();
    void scopeRowsCarryTheirRequestsTime();
    void lostSampleCostsAboutOnePeriod();
    void junkBeforeEveryAnswerIsSkipped();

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
    ComThread::SampleRow row;
    int rows = 0;
    while (worker.queuedRows() > 0) {
        if (!worker.PopSample(&row))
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

namespace {

// Samples the drive's output frequency (99:0) every `periodMs` for `ms` on
// a worker of its own; the rows in the order taken.
QVector<ComThread::SampleRow> sampleFrequency(const QString &port, int periodMs, int ms, QString *failure)
{
    ComThread worker;
    QVector<ComThread::SampleRow> rows;
    if (!worker.SetSamplingTime(periodMs) || !worker.InitModbus(port, 115200, 'N', 8, 1, 5, 5))
        return rows;
    worker.StartThread();
    // The motor ramps at exactly 5 Hz/s from standstill when the drive
    // starts; a set point of 400 Hz keeps it ramping for 80 s.
    if (!worker.WritePara(99, 1, 40000))
        return rows;
    QElapsedTimer clock;
    clock.start();
    while (!worker.IsIdle() && clock.elapsed() < 10000)
        QThread::msleep(5);
    worker.SetScopeChannel(0, 99, 0);
    worker.StartScope(ComThread::ScopeLoop);
    clock.restart();
    ComThread::SampleRow row;
    while (clock.elapsed() < ms) {
        QThread::msleep(50);
        while (worker.PopSample(&row))
            rows << row;
    }
    worker.StopScope();
    QThread::msleep(100);
    while (worker.PopSample(&row))
        rows << row;
    *failure = worker.LastFailure();
    worker.StopThread();
    return rows;
}

} // namespace

// The ramp tells when the drive took each sample: value / 5 Hz/s is the
// drive's time, so value / 5 - row time is the same for every row (the two
// clocks' offset) to within the sampling period, however late, lost or
// overtaken the answers were.
void TstLineFaults::scopeRowsCarryTheirRequestsTime_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("every 10th answer 200 ms late") << "late:10:200";
    QTest::newRow("every 7th answer dropped") << "drop:7";
    // Held while the next requests are answered: they overtake it.
    QTest::newRow("every 5th answer overtaken") << "late:5:70";
}

void TstLineFaults::scopeRowsCarryTheirRequestsTime()
{
    QFETCH(QString, fault);
    DriveSimProcess drive({"--link", "ttyRAMP0", "--baud", "115200", "--pace", "--monitor", "99", "--fault", fault});
    QVERIFY2(drive.start(), qPrintable(drive.errors()));
    const int periodMs = 20;
    QString failure;
    const QVector<ComThread::SampleRow> rows = sampleFrequency("ttyRAMP0", periodMs, 4000, &failure);
    QVERIFY2(rows.size() > 100, qPrintable(QStringLiteral("%1 rows; %2").arg(rows.size()).arg(failure)));
    QVector<double> offsets;
    for (const auto &row : rows)
        offsets << row[0] / 5.0 * 1000.0 - row[4];
    QVector<double> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    const double typical = sorted.at(sorted.size() / 2);
    for (int i = 0; i < rows.size(); ++i) {
        QVERIFY2(std::abs(offsets.at(i) - typical) <= periodMs,
                 qPrintable(QStringLiteral("row %1 at %2 ms reads %3 Hz, the drive's %4 ms off its time")
                                .arg(i)
                                .arg(rows.at(i)[4])
                                .arg(rows.at(i)[0])
                                .arg(offsets.at(i) - typical, 0, 'f', 1)));
        if (i > 0)
            QVERIFY(rows.at(i)[4] > rows.at(i - 1)[4]);
    }
}

// One answer in 25 dropped: a 10 s recording at 20 ms keeps at least 85 %
// of its 500 rows, and the lost ones are counted as such.
void TstLineFaults::lostSampleCostsAboutOnePeriod()
{
    DriveSimProcess drive({"--link", "ttyDROP0", "--baud", "115200", "--pace", "--fault", "drop:25"});
    QVERIFY2(drive.start(), qPrintable(drive.errors()));
    QString failure;
    const QVector<ComThread::SampleRow> rows = sampleFrequency("ttyDROP0", 20, 10000, &failure);
    QVERIFY2(rows.size() >= 425, qPrintable(QStringLiteral("%1 rows of 500; %2").arg(rows.size()).arg(failure)));
    Acquisition run;
    run.start(20);
    for (const auto &row : rows)
        run.take(row[4]);
    // Each dropped answer costs its own period, about one in 25.
    QVERIFY2(run.lost >= 10 && run.lost <= 75, qPrintable(QStringLiteral("%1 lost of %2").arg(run.lost).arg(rows.size())));
}

// An adapter that puts a stray byte on the line before every answer: the
// command line's backup and recording both succeed, and the bytes are
// counted as skipped.
void TstLineFaults::junkBeforeEveryAnswerIsSkipped()
{
    TestDir dir;
    for (const char *name : {"SysCfg.cfg", "KT100.cfg"})
        QVERIFY(QFile::copy(QStringLiteral(KT_DEMO_DIR "/") + name, name));
    DriveSimProcess drive({"--link", "ttySIM0", "--monitor", "7", "--fault", "noise:1"}, QStringLiteral("KT100.cfg"));
    QVERIFY2(drive.start(), qPrintable(drive.errors()));
    const CliRun backup = runCli({"--port", "ttySIM0", "backup", "backup.txt"});
    QVERIFY2(backup.code == 0, qPrintable(backup.out + backup.err));
    QVERIFY2(backup.out.contains(" parameters written to backup.txt"), qPrintable(backup.out));
    const CliRun record =
        runCli({"--port", "ttySIM0", "record", "--channels", "07:00", "--period", "50", "--rows", "20", "--csv", "rows.csv"});
    QVERIFY2(record.code == 0, qPrintable(record.out + record.err));
    QFile csv("rows.csv");
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(csv.readAll()).split("\r\n", Qt::SkipEmptyParts).size(), 21);

    // The same in this process: the link counts what it skipped.
    FrameLog::instance().clear();
    FrameLog::instance().setCapturing(true);
    ComThread worker;
    QVERIFY(worker.InitModbus("ttySIM0", 19200, 'N', 8, 1, 5, 5));
    worker.StartThread();
    quint32 values[5] = {};
    for (int k = 0; k < 3; ++k) {
        QTRY_VERIFY_WITH_TIMEOUT(worker.IsIdle(), 10000);
        QVERIFY(worker.ReadPara(0, 0, values, 5));
        QTRY_VERIFY_WITH_TIMEOUT(worker.IsIdle(), 10000);
        QVERIFY2(worker.IsCommOk(), qPrintable(worker.LastFailure()));
    }
    FrameLog::instance().setCapturing(false);
    QCOMPARE(FrameLog::instance().counts()[FrameLog::SkippedBytes], quint64(3));
    QCOMPARE(FrameLog::instance().counts()[FrameLog::CrcErrors], quint64(0));
    worker.StopThread();
}

QTEST_MAIN(TstLineFaults)
#include "tst_linefaults.moc"
