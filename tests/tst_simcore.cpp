/*
 * Drives sim::DriveSim and sim::RtuFramer in process, with no serial line between. One catalogue,
 * SIMTEST.cfg, is loaded once by initTestCase and shared by the tests. Each test builds its own
 * DriveSim on that catalogue, so a write made in one test cannot reach another. Frames are written
 * without CRC and passed through withCrc, and replies are compared as hex so that a mismatch
 * prints readably. The framing test feeds byte pieces and pulls whole frames with next, or with
 * silence once the line is quiet.
 */
#include "crcframe.h"
#include "modbusframe.h"
#include "simcore.h"
#include "testdir.h"

#include <QtTest>

// The simulated drive in process: the exception it gives for each kind of
// bad request, and how it cuts frames out of a messy byte stream.
class TstSimCore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void refusedWriteChangesNothing();
    void groupsPastTheRegisterMapAreNotHeld();
    void framing();

private:
    // Loaded by initTestCase before any test; the tests only build drives on it.
    sim::Catalogue m_catalogue;
};

void TstSimCore::initTestCase()
{
    QString error;
    QVERIFY2(m_catalogue.load(KT_TEST_DATA "/SIMTEST.cfg", &error), qPrintable(error));
    // These counts are what the frame rows below rely on: 14 served parameters and registers based
    // at 0x9000.
    QCOMPARE(m_catalogue.size(), 14);
    QCOMPARE(m_catalogue.tableAddress(), 0x9000);
}

void TstSimCore::answers_data()
{
    QTest::addColumn<QByteArray>("request"); // without CRC
    QTest::addColumn<QByteArray>("reply"); // without CRC; empty: silence

    QTest::newRow("read held") << QByteArray::fromHex("050380010002") << QByteArray::fromHex("0503040001 86a0");
    QTest::newRow("read past the group") << QByteArray::fromHex("050380030004") << QByteArray::fromHex("058302");
    QTest::newRow("read below the map") << QByteArray::fromHex("050300000002") << QByteArray::fromHex("058302");
    QTest::newRow("read 0 registers") << QByteArray::fromHex("050380000000") << QByteArray::fromHex("058303");
    QTest::newRow("read 126 registers") << QByteArray::fromHex("05038000007e") << QByteArray::fromHex("058303");
    QTest::newRow("write half a parameter") << QByteArray::fromHex("051080000001020001")
                                            << QByteArray::fromHex("059003");
    QTest::newRow("write, byte count wrong") << QByteArray::fromHex("0510800000020300010002")
                                             << QByteArray::fromHex("059003");
    QTest::newRow("write a live value") << QByteArray::fromHex("0510e30000020400000001")
                                        << QByteArray::fromHex("059002");
    // Unlike the live value at the address before it, the set point takes a write, and the reply
    // echoes address and count.
    QTest::newRow("write the set point") << QByteArray::fromHex("0510e30100020400001388")
                                         << QByteArray::fromHex("0510e3010002");
    QTest::newRow("scope 5 channels") << QByteArray::fromHex("0540000014000205160100000001000000010000000100"
                                                             "000001000000")
                                      << QByteArray::fromHex("05c003");
    QTest::newRow("scope of a parameter not held") << QByteArray::fromHex("05400000140002010601000200")
                                                   << QByteArray::fromHex("05c002");
    QTest::newRow("another function") << QByteArray::fromHex("050680000001") << QByteArray::fromHex("058601");
    // A request for a station other than the drive's own gets no reply at all, which is why the
    // reply column may be empty.
    QTest::newRow("another slave") << QByteArray::fromHex("060380010002") << QByteArray();
}

void TstSimCore::answers()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    sim::DriveSim drive(m_catalogue, 5, 99);
    // An empty expected reply means handle must return nothing; otherwise its reply, CRC included,
    // must match byte for byte.
    QCOMPARE(drive.handle(withCrc(request), 0).toHex(), reply.isEmpty() ? QByteArray() : withCrc(reply).toHex());
}

void TstSimCore::refusedWriteChangesNothing()
{
    sim::DriveSim drive(m_catalogue, 5, 99);
    // Parameters (0, 3) and (0, 4): the second is not held, so neither is written.
    const QByteArray straddle = withCrc(QByteArray::fromHex("0510800300040800000001 00000002"));
    // The whole write is refused with one exception reply.
    QCOMPARE(drive.handle(straddle, 0).toHex(), withCrc(QByteArray::fromHex("059002")).toHex());
    qint32 v = 0;
    QVERIFY(drive.value(sim::codeOf(0, 3), &v));
    // (0, 3) still reads 7 rather than the value the request carried.
    QCOMPARE(v, 7);
    // A broken CRC is not answered at all.
    QByteArray broken = withCrc(QByteArray::fromHex("050380010002"));
    // In this 8-byte frame byte 7 is the last CRC byte; flipping one bit keeps the request intact
    // but makes the check fail.
    broken[7] = char(broken[7] ^ 0x40);
    QVERIFY(drive.handle(broken, 0).isEmpty());
}

void TstSimCore::groupsPastTheRegisterMapAreNotHeld()
{
    TestDir dir;
    QFile f("drive.cfg");
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
    f.write("[NumGroup]{99,100}\n[NumFunc]{1,1,1}\n[OrgValue]{7,8}\n");
    f.close();
    sim::Catalogue catalogue;
    QVERIFY(catalogue.load("drive.cfg"));
    // The catalogue itself keeps both groups, 99 and 100.
    QCOMPARE(catalogue.size(), 2); // the CAN drive reaches both

    sim::DriveSim drive(catalogue, 5, 1);
    // The drive holds only one of the two, the one its register map reaches.
    QCOMPARE(drive.parameterCount(), 1);
    const QByteArray scope99 = QByteArray::fromHex("05400000140002010601006300");
    // The two scope requests differ only in the group they name: 99 is answered with its default
    // 7, 100 is refused as not held.
    QCOMPARE(drive.handle(withCrc(scope99), 0).toHex(),
             withCrc(QByteArray::fromHex("05400000140002010901006300 0700000000")).toHex());
    const QByteArray scope100 = QByteArray::fromHex("05400000140002010601006400");
    QCOMPARE(drive.handle(withCrc(scope100), 0).toHex(), withCrc(QByteArray::fromHex("05c002")).toHex());
}

void TstSimCore::framing()
{
    const QByteArray read = withCrc(QByteArray::fromHex("050380010002"));
    const QByteArray write = withCrc(QByteArray::fromHex("051080010002040000000a"));
    const QByteArray scope = withCrc(QByteArray::fromHex("05400000140003010601000000"));
    const QByteArray other = withCrc(QByteArray::fromHex("050680000001"));

    sim::RtuFramer framer;
    QByteArray frame;
    // Debris first, then frames cut at awkward places.
    framer.feed(QByteArray::fromHex("ff03") + read.left(3));
    QVERIFY(!framer.next(&frame));
    // The rest of the read completes it, while the first seven bytes of the write are not yet a
    // frame.
    framer.feed(read.mid(3) + write.left(7));
    QVERIFY(framer.next(&frame));
    QCOMPARE(frame.toHex(), read.toHex());
    QVERIFY(!framer.next(&frame));
    // The write's tail and a whole scope frame arrive together; next hands them out one at a time,
    // in order.
    framer.feed(write.mid(7) + scope);
    QVERIFY(framer.next(&frame));
    QCOMPARE(frame.toHex(), write.toHex());
    QVERIFY(framer.next(&frame));
    QCOMPARE(frame.toHex(), scope.toHex());
    // Nothing stays buffered after the last whole frame.
    QVERIFY(!framer.hasPending());

    // A function the framer cannot size is a frame once the line is quiet.
    framer.feed(other);
    // The framer cannot size this function, so next holds the bytes back until silence hands them
    // over as one frame.
    QVERIFY(!framer.next(&frame));
    QVERIFY(framer.silence(&frame));
    QCOMPARE(frame.toHex(), other.toHex());

    // Debris alone is dropped on silence.
    framer.feed(QByteArray::fromHex("0503800100"));
    // A truncated read is no frame, so silence returns false and empties the buffer.
    QVERIFY(!framer.silence(&frame));
    QVERIFY(!framer.hasPending());
}

QTEST_GUILESS_MAIN(TstSimCore)
#include "tst_simcore.moc"
