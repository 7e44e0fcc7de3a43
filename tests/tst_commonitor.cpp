#include "crcframe.h"
#include "autocan.h"
#include "canlibrary.h"
#include "comthread.h"
#include "commonitor.h"
#include "controlcan.h"
#include "drivesimprocess.h"
#include "framelog.h"
#include "modbusframe.h"
#include "notice.h"
#include "ptypair.h"
#include "testdir.h"

#include <QLabel>
#include <QLibrary>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

// The communication monitor: its counters against a drive with injected
// faults (the simulated drive on a pseudo-terminal, the simulated CAN
// adapter), its bound, and pause, clear and save as a user works them.
class TstComMonitor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void countersAgainstFaultyDrive_data();
    void countersAgainstFaultyDrive();
    void replyFromAnotherStationIsDropped();
    void keypadFramesAndBadChecksums();
    void canErrorReport();
    void capturesOnlyWhileShownAndNotPaused();
    void clearAndSave();
    void windowKeepsItsBound();
    void closedWindowHoldsNoRing();

private:
    QScopedPointer<TestDir> m_dir;
    QScopedPointer<Notice::Recorder> m_notices;
};

namespace {

const char *const Counters[FrameLog::CounterCount] = {
    "lbRequests", "lbReplies", "lbTimeOuts", "lbCrcErrors", "lbExceptions", "lbResends", "lbOtherStation",
    "lbLateAnswers", "lbStrayBytes", "lbSkippedBytes",
};

// The counters as the window shows them, in FrameLog::Counter order.
QVector<int> shownCounts(const ComMonitor &m)
{
    QVector<int> counts;
    for (const char *name : Counters) {
        const QString text = m.findChild<QLabel *>(QString::fromLatin1(name))->text();
        counts << text.section(QStringLiteral(": "), -1).toInt();
    }
    return counts;
}

QStringList column(const ComMonitor &m, int c)
{
    QStringList texts;
    for (int row = 0; row < m.model()->rowCount(); ++row)
        texts << m.model()->text(row, c);
    return texts;
}

QStringList distinct(QStringList texts)
{
    texts.removeDuplicates();
    return texts;
}

void recordNumbered(quint32 n)
{
    const quint8 bytes[4] = {quint8(n >> 24), quint8(n >> 16), quint8(n >> 8), quint8(n)};
    FrameLog::instance().record(CapturedFrame::Modbus, CapturedFrame::Sent, bytes, 4);
}

QPushButton *button(const ComMonitor &m, const char *name)
{
    return m.findChild<QPushButton *>(QString::fromLatin1(name));
}

} // namespace

void TstComMonitor::init()
{
    m_dir.reset(new TestDir);
    m_notices.reset(new Notice::Recorder);
    FrameLog::instance().clear();
}

void TstComMonitor::cleanup()
{
    QVERIFY(!FrameLog::instance().capturing());
    m_notices.reset();
    m_dir.reset();
}

void TstComMonitor::countersAgainstFaultyDrive_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<int>("reads");
    // Requests, replies, time-outs, CRC errors, exceptions, re-sends, other
    // station, late answers, stray bytes, bytes skipped.
    QTest::addColumn<QVector<int>>("counts");
    QTest::addColumn<QString>("lastLine");

    const QString reply = QStringLiteral("station 5 read reply, 4 registers: 5000, 100000");
    QTest::newRow("clean line") << QStringList() << 2 << QVector<int>{2, 2, 0, 0, 0, 0, 0, 0, 0, 0} << reply;
    // The drive leaves its second request unanswered: one time-out, one re-send.
    QTest::newRow("drop:2") << QStringList{"drop:2"} << 2 << QVector<int>{2, 2, 1, 0, 0, 1, 0, 0, 0, 0} << reply;
    QTest::newRow("crc:2") << QStringList{"crc:2"} << 2 << QVector<int>{2, 2, 0, 1, 0, 1, 0, 0, 0, 0} << reply;
    QTest::newRow("exception:2") << QStringList{"exception:2"} << 2 << QVector<int>{2, 2, 0, 0, 1, 0, 0, 0, 0, 0}
                                 << QStringLiteral("station 5 refused read: device failure (04)");
    // A junk byte before every answer: skipped, and the answer taken.
    QTest::newRow("noise:1") << QStringList{"noise:1"} << 2 << QVector<int>{2, 2, 0, 0, 0, 0, 0, 0, 0, 2} << reply;
    // A drive that never answers: every send runs out.
    const int tries = LinkTiming::DefaultRetries + 1;
    QTest::newRow("drop:1") << QStringList{"drop:1"} << 1 << QVector<int>{1, 0, tries, 0, 0, tries - 1, 0, 0, 0, 0}
                            << QStringLiteral("station 5 read 4 registers at 0x8000 (00:00)");
    // A drive that answers each try 200 ms after the time-out: every answer
    // is caught while the link waits for a quiet line, and none is taken.
    QTest::newRow("late:1:700") << QStringList{"late:1:700"} << 1
                                << QVector<int>{1, 0, tries, 0, 0, tries - 1, 0, tries, 0, 0} << reply;
}

void TstComMonitor::countersAgainstFaultyDrive()
{
    QFETCH(QStringList, faults);
    QFETCH(int, reads);
    QFETCH(QVector<int>, counts);
    QFETCH(QString, lastLine);

    QStringList arguments{"--link", "ttyMON0"};
    for (const QString &f : faults)
        arguments << "--fault" << f;
    DriveSimProcess drive(arguments);
    QVERIFY2(drive.start(), qPrintable(drive.errors()));
    ComMonitor monitor;
    monitor.show();
    ComThread worker;
    QVERIFY(worker.SetSamplingTime(10));
    // The drive answers at once on the terminal; a slow rate gives a loaded
    // machine a wide reply window, so only the injected faults time out.
    QVERIFY(worker.InitModbus("ttyMON0", 2400, 'N', 8, 1, 5, 5));
    worker.StartThread();
    for (int r = 0; r < reads; ++r) {
        quint32 values[2] = {};
        QVERIFY(worker.ReadPara(0, 0, values, 2));
        QTRY_VERIFY_WITH_TIMEOUT(worker.IsIdle(), 30000);
    }
    // A late answer is named as such, not as silence.
    if (counts[FrameLog::LateAnswers] > 0)
        QVERIFY2(worker.LastFailure().contains(QRegularExpression("^station 5: the answer came 2\\d\\d ms after the "
                                                                  "time-out of 500 ms \\(3 tries\\)$")),
                 qPrintable(worker.LastFailure()));
    worker.StopThread();
    monitor.Refresh();

    QCOMPARE(shownCounts(monitor), counts);
    // Every request and re-send is on the list, and every answer.
    const QStringList directions = column(monitor, FrameTableModel::DirectionColumn);
    QCOMPARE(directions.count("TX"), counts[FrameLog::Requests] + counts[FrameLog::Resends]);
    // The junk skipped before an answer is on the list too, once an answer.
    QCOMPARE(directions.count("RX"), counts[FrameLog::Replies] + counts[FrameLog::CrcErrors] +
                                         counts[FrameLog::LateAnswers] + (counts[FrameLog::SkippedBytes] > 0 ? reads : 0));
    QCOMPARE(directions.first(), QStringLiteral("TX"));
    const QStringList decoded = column(monitor, FrameTableModel::DecodedColumn);
    QCOMPARE(decoded.last(), lastLine);
    QCOMPARE(decoded.filter("CRC error").size(), counts[FrameLog::CrcErrors]);
    const QStringList times = column(monitor, FrameTableModel::TimeColumn);
    for (int i = 1; i < times.size(); ++i)
        QVERIFY(times[i].toDouble() >= times[i - 1].toDouble());
}

// On a shared line another drive's valid answer is dropped and counted; ours,
// right behind it, completes the read.  The test plays both drives.
void TstComMonitor::replyFromAnotherStationIsDropped()
{
    PtyPair line;
    ComMonitor monitor;
    monitor.show();
    ComThread worker;
    QVERIFY(worker.SetSamplingTime(10));
    QVERIFY(worker.InitModbus(line.slaveName(), 2400, 'N', 8, 1, 5, 5)); // a wide reply window, as above
    worker.StartThread();
    quint32 value[1] = {};
    QVERIFY(worker.ReadPara(0, 1, value, 1));
    QCOMPARE(line.read(8).left(6), QByteArray::fromHex("050380010002"));
    QVERIFY(line.write(withCrc(QByteArray::fromHex("06030400000007")) + withCrc(QByteArray::fromHex("050304000186a0"))));
    QTRY_VERIFY_WITH_TIMEOUT(worker.IsIdle(), 10000);
    QVERIFY(worker.IsCommOk());
    QCOMPARE(value[0], 100000u);
    worker.StopThread();
    monitor.Refresh();

    QCOMPARE(shownCounts(monitor), (QVector<int>{1, 1, 0, 0, 0, 0, 1, 0, 0, 0}));
    QCOMPARE(column(monitor, FrameTableModel::DecodedColumn),
             (QStringList{"station 5 read 2 registers at 0x8001 (00:01)", "station 6 read reply, 2 registers: 7",
                          "station 5 read reply, 2 registers: 100000"}));
}

// The keypad bus is only heard: every display frame is listed, and those
// whose checksum is wrong are counted.
void TstComMonitor::keypadFramesAndBadChecksums()
{
    DriveSimProcess drive({"--link", "ttyMKB0", "--keybus", "--keybus-value", "12.34", "--fault", "crc:3"});
    QVERIFY2(drive.start(QStringLiteral("drivesim: keypad")), qPrintable(drive.errors()));
    ComMonitor monitor;
    monitor.show();
    ComThread worker;
    QVERIFY(worker.SetSamplingTime(10));
    QVERIFY(worker.InitKeyboardBus("ttyMKB0", 19200, 'N', 8, 1, 5));
    QVERIFY(worker.SetScopeChannel(0, 0, 0));
    worker.StartThread();
    QVERIFY(worker.StartScope(ComThread::KeyBusLoop));
    QTRY_VERIFY_WITH_TIMEOUT(monitor.model()->rowCount() >= 9, 20000);
    worker.StopScope();
    worker.StopThread();
    monitor.Refresh();

    const QStringList decoded = column(monitor, FrameTableModel::DecodedColumn);
    const int bad = decoded.filter(QRegularExpression("^checksum error: ")).size();
    QCOMPARE(decoded.filter("display 12.34").size() + bad, decoded.size());
    QVERIFY(bad >= 1);
    QCOMPARE(shownCounts(monitor), (QVector<int>{0, 0, 0, bad, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(distinct(column(monitor, FrameTableModel::LinkColumn)), QStringList{"KeyBus"});
    QCOMPARE(distinct(column(monitor, FrameTableModel::DirectionColumn)), QStringList{"RX"});
}

// Over CAN the drive's error report counts as a refused request.
void TstComMonitor::canErrorReport()
{
    if (qEnvironmentVariableIsEmpty("DRIVESIM_CATALOGUE"))
        QSKIP("runs with the simulated adapter library on the path (see tests/CMakeLists.txt)");
    QLibrary library(QString::fromLatin1(ControlCanLibraryName));
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    auto nextReplyError = reinterpret_cast<uint32_t (*)(uint32_t)>(library.resolve("SimCan_NextReplyError"));
    QVERIFY(nextReplyError);

    ComMonitor monitor;
    monitor.show();
    AutoCan can;
    QVERIFY(can.Open());
    nextReplyError(2);
    quint32 value = 0;
    QVERIFY(can.ReadPara(3, 7, &value, 1));
    QTRY_VERIFY(can.IsIdle());
    QVERIFY(can.IsErrorFrame());
    QVERIFY(can.ReadPara(3, 6, &value, 1));
    QTRY_VERIFY(can.IsIdle());
    QVERIFY(can.IsCommOk());
    can.Close();
    monitor.Refresh();

    QCOMPARE(shownCounts(monitor), (QVector<int>{2, 2, 0, 0, 1, 0, 0, 0, 0, 0}));
    const QStringList decoded = column(monitor, FrameTableModel::DecodedColumn);
    QCOMPARE(decoded.size(), 4);
    QCOMPARE(decoded[0], QStringLiteral("ID 0x18FF0524 read 03:07"));
    QVERIFY2(decoded[1].endsWith(" error report, code 2"), qPrintable(decoded[1]));
    QCOMPARE(decoded[2], QStringLiteral("ID 0x18FF0524 read 03:06"));
    QVERIFY2(decoded[3].endsWith(QStringLiteral(" read reply 03:06 = %1").arg(value)), qPrintable(decoded[3]));
    QCOMPARE(distinct(column(monitor, FrameTableModel::LinkColumn)), QStringList{"CAN"});
}

void TstComMonitor::capturesOnlyWhileShownAndNotPaused()
{
    ComMonitor monitor;
    QVERIFY(!FrameLog::instance().capturing());
    recordNumbered(1);
    monitor.show();
    QVERIFY(FrameLog::instance().capturing());
    recordNumbered(2);
    FrameLog::instance().count(FrameLog::TimeOuts);
    monitor.Refresh();
    QCOMPARE(monitor.model()->rowCount(), 1);
    QCOMPARE(monitor.model()->text(0, FrameTableModel::BytesColumn), QStringLiteral("00 00 00 02"));

    button(monitor, "pBPause")->click();
    QVERIFY(monitor.isPaused());
    QCOMPARE(button(monitor, "pBPause")->text(), QStringLiteral("Resume"));
    QVERIFY(!FrameLog::instance().capturing());
    recordNumbered(3);
    FrameLog::instance().count(FrameLog::TimeOuts);
    monitor.Refresh();
    QCOMPARE(monitor.model()->rowCount(), 1);
    QCOMPARE(shownCounts(monitor)[FrameLog::TimeOuts], 1);
    QVERIFY(monitor.findChild<QLabel *>("lbState")->text().startsWith("Paused"));

    // Hidden while paused and shown again: still paused.
    monitor.hide();
    monitor.show();
    QVERIFY(!FrameLog::instance().capturing());
    button(monitor, "pBPause")->click();
    QVERIFY(FrameLog::instance().capturing());
    recordNumbered(4);
    QTRY_COMPARE(monitor.model()->rowCount(), 2); // the window's own refresh
    QCOMPARE(monitor.model()->text(1, FrameTableModel::BytesColumn), QStringLiteral("00 00 00 04"));

    monitor.hide();
    QVERIFY(!FrameLog::instance().capturing());
}

void TstComMonitor::clearAndSave()
{
    ComMonitor monitor;
    monitor.show();
    const QByteArray request = QByteArray::fromHex("05038307000a5c0c");
    FrameLog::instance().record(CapturedFrame::Modbus, CapturedFrame::Sent,
                                reinterpret_cast<const quint8 *>(request.constData()), request.size());
    FrameLog::instance().count(FrameLog::Requests);
    FrameLog::instance().count(FrameLog::TimeOuts);
    monitor.Refresh();

    QString asked;
    monitor.setFileNameAsker([&](const QString &proposed) {
        asked = proposed;
        return m_dir->file("traffic.txt");
    });
    button(monitor, "pBSave")->click();
    QCOMPARE(asked, QStringLiteral("ComMonitor.txt"));
    QFile saved(m_dir->file("traffic.txt"));
    QVERIFY(saved.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(saved.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[0].startsWith("Communication monitor, saved "));
    QCOMPARE(lines[1], QStringLiteral("Requests 1, Replies 0, Time-outs 1, CRC errors 0, Exceptions 0, Re-sends 0, "
                                      "Other station dropped 0, Late answers dropped 0, Stray bytes dropped 0, "
                                      "Bytes skipped before an answer 0"));
    QCOMPARE(lines[2], QStringLiteral("time ms\tlink\tdir\tbytes\tdecoded"));
    QCOMPARE(lines[3].section('\t', 1),
             QStringLiteral("RTU\tTX\t05 03 83 07 00 0A 5C 0C\tstation 5 read 10 registers at 0x8307 (03:07)"));

    // Cancelled: nothing written, nothing said.
    monitor.setFileNameAsker([](const QString &) { return QString(); });
    button(monitor, "pBSave")->click();
    QVERIFY(m_notices->messages().isEmpty());

    // A folder that is not there: the box names the file, and the old save stays.
    const QString nowhere = m_dir->file("no/such/folder/traffic.txt");
    QVERIFY(!monitor.SaveTo(nowhere));
    QCOMPARE(m_notices->messages().size(), 1);
    QCOMPARE(m_notices->messages()[0].kind, Notice::Kind::Critical);
    QCOMPARE(m_notices->messages()[0].title, QStringLiteral("Error"));
    QVERIFY(m_notices->messages()[0].text.contains(nowhere));

    button(monitor, "pBClear")->click();
    QCOMPARE(monitor.model()->rowCount(), 0);
    QCOMPARE(shownCounts(monitor), QVector<int>(FrameLog::CounterCount, 0));
    recordNumbered(7);
    monitor.Refresh();
    QCOMPARE(monitor.model()->rowCount(), 1);
    QVERIFY(monitor.model()->text(0, FrameTableModel::TimeColumn).toDouble() < 1000.0);
}

// However long the run, the window holds the newest FrameLog::Capacity frames.
void TstComMonitor::windowKeepsItsBound()
{
    ComMonitor monitor;
    monitor.show();
    const int total = FrameLog::Capacity + 4321;
    for (int n = 1; n <= total; ++n) {
        recordNumbered(quint32(n));
        if (n % 3000 == 0)
            monitor.Refresh();
    }
    monitor.Refresh();
    QCOMPARE(monitor.model()->rowCount(), FrameLog::Capacity);
    QCOMPARE(monitor.model()->text(0, FrameTableModel::BytesColumn), QStringLiteral("00 00 10 E2")); // 4322
    QCOMPARE(monitor.model()->text(FrameLog::Capacity - 1, FrameTableModel::BytesColumn),
             QStringLiteral("00 00 37 F1")); // 14321
}

// Closed or paused, the window holds the frames it shows and nothing more:
// the log's ring and the room to take from it are given back, and what came
// just before closing is still shown.  Opened again, the list goes on.
void TstComMonitor::closedWindowHoldsNoRing()
{
    const size_t ring = size_t(FrameLog::Capacity) * sizeof(CapturedFrame);
    ComMonitor monitor;
    monitor.show();
    for (quint32 n = 1; n <= 5; ++n)
        recordNumbered(n);
    monitor.Refresh();
    QVERIFY(FrameLog::instance().bytes() >= ring);
    QVERIFY(monitor.takingBytes() > 0);
    recordNumbered(6); // not yet taken when the window closes

    monitor.close();
    QCOMPARE(FrameLog::instance().bytes(), size_t(0));
    QCOMPARE(monitor.takingBytes(), size_t(0));
    QCOMPARE(monitor.model()->rowCount(), 6);
    QCOMPARE(monitor.model()->text(5, FrameTableModel::BytesColumn), QStringLiteral("00 00 00 06"));

    monitor.show();
    QVERIFY(FrameLog::instance().bytes() >= ring);
    QThread::msleep(2);
    recordNumbered(7);
    monitor.Refresh();
    QCOMPARE(monitor.model()->rowCount(), 7);
    QCOMPARE(monitor.model()->text(6, FrameTableModel::BytesColumn), QStringLiteral("00 00 00 07"));
    QVERIFY(monitor.model()->frame(6).timeUs > monitor.model()->frame(5).timeUs);

    button(monitor, "pBPause")->click();
    QCOMPARE(FrameLog::instance().bytes(), size_t(0));
    QCOMPARE(monitor.takingBytes(), size_t(0));
    button(monitor, "pBPause")->click();
    QVERIFY(FrameLog::instance().bytes() >= ring);
    monitor.hide();
    QCOMPARE(FrameLog::instance().bytes(), size_t(0));
}

QTEST_MAIN(TstComMonitor)
#include "tst_commonitor.moc"
