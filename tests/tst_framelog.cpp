#include "framelog.h"

#include <QtTest>

#include <thread>

// The capture ring behind the communication monitor: bounded, silent while
// nobody watches, and shared by a recording thread and a reading one.
class TstFrameLog : public QObject
{
    Q_OBJECT

private slots:
    void silentWhileNotCapturing();
    void keepsTheNewestUpToItsBound();
    void longFramesAreCut();
    void clearStartsAgain();
    void releaseGivesTheRingBack();
    void writerAndReaderThreads();
};

namespace {

void recordNumbered(FrameLog &log, quint32 n)
{
    const quint8 bytes[4] = {quint8(n >> 24), quint8(n >> 16), quint8(n >> 8), quint8(n)};
    log.record(CapturedFrame::Modbus, CapturedFrame::Sent, bytes, 4);
}

quint32 numberOf(const CapturedFrame &f)
{
    return (quint32(f.bytes[0]) << 24) | (quint32(f.bytes[1]) << 16) | (quint32(f.bytes[2]) << 8) | f.bytes[3];
}

} // namespace

void TstFrameLog::silentWhileNotCapturing()
{
    FrameLog log;
    recordNumbered(log, 1);
    log.count(FrameLog::TimeOuts);
    std::vector<CapturedFrame> got;
    QCOMPARE(log.takeSince(0, &got), quint64(0));
    QVERIFY(got.empty());
    QCOMPARE(log.counts()[FrameLog::TimeOuts], quint64(0));

    log.setCapturing(true);
    recordNumbered(log, 2);
    log.count(FrameLog::TimeOuts);
    log.setCapturing(false);
    recordNumbered(log, 3);
    QCOMPARE(log.takeSince(0, &got), quint64(1));
    QCOMPARE(int(got.size()), 1);
    QCOMPARE(numberOf(got[0]), 2u);
    QCOMPARE(log.counts()[FrameLog::TimeOuts], quint64(1));
}

// A day-long run at 100 frames a second must not grow: only the newest
// Capacity frames stay, in order, and a reader that fell behind gets those.
void TstFrameLog::keepsTheNewestUpToItsBound()
{
    FrameLog log;
    log.setCapturing(true);
    const int extra = 2500;
    for (int n = 1; n <= FrameLog::Capacity + extra; ++n)
        recordNumbered(log, quint32(n));

    std::vector<CapturedFrame> got;
    QCOMPARE(log.takeSince(0, &got), quint64(FrameLog::Capacity + extra));
    QCOMPARE(int(got.size()), FrameLog::Capacity);
    QCOMPARE(numberOf(got.front()), quint32(extra + 1));
    QCOMPARE(numberOf(got.back()), quint32(FrameLog::Capacity + extra));
    for (size_t i = 1; i < got.size(); ++i) {
        QCOMPARE(got[i].sequence, got[i - 1].sequence + 1);
        QVERIFY(got[i].timeUs >= got[i - 1].timeUs);
    }

    // Taking again from the last sequence gives only what is new.
    got.clear();
    recordNumbered(log, 99999);
    QCOMPARE(log.takeSince(FrameLog::Capacity + extra, &got), quint64(FrameLog::Capacity + extra + 1));
    QCOMPARE(int(got.size()), 1);
    QCOMPARE(numberOf(got[0]), 99999u);
}

void TstFrameLog::longFramesAreCut()
{
    FrameLog log;
    log.setCapturing(true);
    QByteArray garbage(300, '\x55');
    log.record(CapturedFrame::Modbus, CapturedFrame::Received, reinterpret_cast<const quint8 *>(garbage.constData()),
               garbage.size());
    const quint8 data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The adapter's length field is not to be trusted beyond the 8 data bytes.
    log.recordCan(CapturedFrame::Received, 0x123, false, data, 15);
    std::vector<CapturedFrame> got;
    log.takeSince(0, &got);
    QCOMPARE(int(got.size()), 2);
    QCOMPARE(int(got[0].length), CapturedFrame::MaxBytes);
    QVERIFY(got[0].truncated);
    QCOMPARE(int(got[1].length), 8);
    QVERIFY(got[1].truncated);
    QCOMPARE(got[1].canId, 0x123u);
}

void TstFrameLog::clearStartsAgain()
{
    FrameLog log;
    log.setCapturing(true);
    for (int n = 0; n < 5; ++n)
        recordNumbered(log, quint32(n));
    log.count(FrameLog::Requests);
    log.clear();
    QCOMPARE(log.lastSequence(), quint64(0));
    QCOMPARE(log.counts()[FrameLog::Requests], quint64(0));
    std::vector<CapturedFrame> got;
    QCOMPARE(log.takeSince(0, &got), quint64(0));
    QVERIFY(got.empty());
    recordNumbered(log, 42);
    QCOMPARE(log.takeSince(0, &got), quint64(1));
    QCOMPARE(numberOf(got.at(0)), 42u);
}

// The ring is memory only while something captures.  Given back, the
// sequences and the clock go on, and a reader that stood before the release
// gets the new frames only, not the empty places of a fresh ring.
void TstFrameLog::releaseGivesTheRingBack()
{
    FrameLog log;
    QCOMPARE(log.bytes(), size_t(0));
    log.setCapturing(true);
    QVERIFY(log.bytes() >= size_t(FrameLog::Capacity) * sizeof(CapturedFrame));
    for (quint32 n = 1; n <= 5; ++n)
        recordNumbered(log, n);
    log.release(); // refused while capturing
    QVERIFY(log.bytes() > 0);
    std::vector<CapturedFrame> got;
    QCOMPARE(log.takeSince(0, &got), quint64(5));
    const qint64 lastTime = got.back().timeUs;

    log.setCapturing(false);
    log.release();
    QCOMPARE(log.bytes(), size_t(0));
    got.clear();
    QCOMPARE(log.takeSince(5, &got), quint64(5));
    QVERIFY(got.empty());

    log.setCapturing(true);
    QThread::msleep(2);
    recordNumbered(log, 7);
    got.clear();
    QCOMPARE(log.takeSince(2, &got), quint64(6));
    QCOMPARE(int(got.size()), 1);
    QCOMPARE(numberOf(got[0]), 7u);
    QCOMPARE(got[0].sequence, quint64(6));
    QVERIFY(got[0].timeUs > lastTime);
}

// The serial worker records while the monitor takes; run under
// ThreadSanitizer by scripts/tsan.sh.  Every frame the reader sees is whole
// and in order, and none is seen twice.
void TstFrameLog::writerAndReaderThreads()
{
    FrameLog log;
    log.setCapturing(true);
    constexpr int Frames = 30000;
    std::thread writer([&] {
        for (int n = 1; n <= Frames; ++n) {
            recordNumbered(log, quint32(n));
            log.count(FrameLog::Requests);
        }
    });
    quint64 taken = 0;
    quint32 lastNumber = 0;
    std::vector<CapturedFrame> got;
    bool ordered = true;
    while (taken < quint64(Frames)) {
        got.clear();
        taken = log.takeSince(taken, &got);
        for (const CapturedFrame &f : got) {
            ordered = ordered && numberOf(f) == f.sequence && numberOf(f) > lastNumber;
            lastNumber = numberOf(f);
        }
    }
    writer.join();
    QVERIFY(ordered);
    QCOMPARE(lastNumber, quint32(Frames));
    QCOMPARE(log.counts()[FrameLog::Requests], quint64(Frames));
}

QTEST_GUILESS_MAIN(TstFrameLog)
#include "tst_framelog.moc"
