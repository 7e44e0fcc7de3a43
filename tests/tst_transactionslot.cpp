#include "transactionslot.h"

#include <QtTest>

#include <atomic>
#include <thread>

// The transaction slot both parameter links keep: the hand-over rules that
// the link tests only see through one drive's timing.
class TstTransactionSlot : public QObject
{
    Q_OBJECT

private slots:
    void valuesReachTheirDestinationOnce();
    void outcomes_data();
    void outcomes();
    void refusedRequestLeavesTheSlotIdleWithTheReason();
    void requestOfItsOwnLeavesAnUnfetchedReadAlone();
    void droppedReadHandsOverNothing();
    void finishRacesAgainstFinishAndPoll();
};

namespace {

constexpr quint32 Untouched = 0xDEADBEEF;

// Starts a read of `count` values into `dest` and answers it with 100, 101, ...
void answerRead(TransactionSlot &slot, quint32 *dest, int count)
{
    QVERIFY(slot.admit(dest, count));
    slot.begin();
    slot.take();
    for (int k = 0; k < count; ++k)
        slot.values()[k] = 100 + quint32(k);
    QVERIFY(slot.finishAnswered());
}

} // namespace

void TstTransactionSlot::valuesReachTheirDestinationOnce()
{
    TransactionSlot slot(8);
    quint32 first[3] = {Untouched, Untouched, Untouched};
    answerRead(slot, first, 2);
    // Nothing is written into the caller's memory until the caller asks.
    QCOMPARE(first[0], Untouched);
    QVERIFY(slot.isIdle());
    QCOMPARE(QVector<quint32>(first, first + 3), (QVector<quint32>{100, 101, Untouched}));

    // Handed over once: the caller's own later changes stay.
    first[0] = 7;
    QVERIFY(slot.isIdle());
    QCOMPARE(first[0], 7u);

    // A read the caller never polled is handed over to its own destination
    // before the next one takes the slot, and not to the next one's.
    quint32 second[2] = {Untouched, Untouched};
    quint32 third[2] = {Untouched, Untouched};
    answerRead(slot, second, 2);
    QVERIFY(slot.admit(third, 2));
    QCOMPARE(QVector<quint32>(second, second + 2), (QVector<quint32>{100, 101}));
    slot.begin();
    slot.values()[0] = 55;
    slot.values()[1] = 56;
    QVERIFY(slot.finishAnswered());
    QVERIFY(slot.isIdle());
    QCOMPARE(QVector<quint32>(third, third + 2), (QVector<quint32>{55, 56}));
    QCOMPARE(QVector<quint32>(second, second + 2), (QVector<quint32>{100, 101}));
}

void TstTransactionSlot::outcomes_data()
{
    QTest::addColumn<int>("how");
    QTest::addColumn<bool>("commOk");
    QTest::addColumn<bool>("errorFrame");
    QTest::addColumn<int>("exception");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("delivered");

    QTest::newRow("answered") << 0 << true << false << 0 << QString() << true;
    QTest::newRow("refused") << 1 << true << true << 2 << "refused: 2" << false;
    QTest::newRow("failed") << 2 << false << false << 0 << "no answer" << false;
}

// Each ending says it once: a second ending of the same transaction finds
// nothing in flight and changes nothing.
void TstTransactionSlot::outcomes()
{
    QFETCH(int, how);
    QFETCH(bool, commOk);
    QFETCH(bool, errorFrame);
    QFETCH(int, exception);
    QFETCH(QString, failure);
    QFETCH(bool, delivered);

    TransactionSlot slot(4);
    // An answered write (no values to hand over), then a refusal whose
    // outcome the next request clears.
    answerRead(slot, nullptr, 0);
    QVERIFY(slot.admit());
    slot.begin();
    QVERIFY(slot.finishRefused(3, QStringLiteral("earlier")));

    quint32 value = Untouched;
    QVERIFY(slot.admit(&value, 1));
    slot.begin();
    QCOMPARE(slot.lastException(), 0);
    QVERIFY(slot.failure().isEmpty());
    QVERIFY(!slot.isIdle());
    QVERIFY(!slot.admit());
    slot.values()[0] = 42;
    const bool ended = how == 0   ? slot.finishAnswered()
                       : how == 1 ? slot.finishRefused(2, QStringLiteral("refused: 2"))
                                  : slot.finishFailed(QStringLiteral("no answer"));
    QVERIFY(ended);
    QVERIFY(!slot.finishFailed(QStringLiteral("a second ending")));
    QVERIFY(!slot.finishAnswered());

    QVERIFY(slot.isIdle());
    QCOMPARE(slot.commOk(), commOk);
    QCOMPARE(slot.errorFrame(), errorFrame);
    QCOMPARE(slot.lastException(), exception);
    QCOMPARE(slot.failure(), failure);
    QCOMPARE(value, delivered ? 42u : Untouched);
    if (errorFrame) {
        slot.clearErrorFrame();
        QVERIFY(!slot.errorFrame());
    }
}

void TstTransactionSlot::refusedRequestLeavesTheSlotIdleWithTheReason()
{
    TransactionSlot slot(4);
    answerRead(slot, nullptr, 0);
    QVERIFY(slot.commOk());

    quint32 value = Untouched;
    QVERIFY(slot.admit(&value, 1));
    slot.begin();
    // The link could not send it after all.
    slot.setFailure(QStringLiteral("the adapter is not open"));
    slot.withdraw();
    QVERIFY(slot.isIdle());
    QVERIFY(slot.admit());
    QCOMPARE(value, Untouched);
    slot.withdraw();
    QCOMPARE(slot.failure(), QStringLiteral("the adapter is not open"));
    // Nothing ended: the outcome is still the last transaction's.
    QVERIFY(slot.commOk());
    QVERIFY(!slot.finishFailed(QStringLiteral("nothing in flight")));
}

// The serial worker's scope requests take the same line: one that comes
// between the end of a read and the caller's poll neither ends a
// transaction nor touches the read's values.
void TstTransactionSlot::requestOfItsOwnLeavesAnUnfetchedReadAlone()
{
    TransactionSlot slot(4);
    quint32 value = Untouched;
    answerRead(slot, &value, 1);

    QVERIFY(slot.occupy());
    QVERIFY(!slot.admit());
    slot.post();
    QVERIFY(slot.inFlight());
    QVERIFY(!slot.isIdle());
    slot.take();
    QCOMPARE(slot.state(), int(TransactionSlot::Awaiting));
    slot.vacate();

    QVERIFY(slot.isIdle());
    QCOMPARE(value, 100u);
    QVERIFY(slot.commOk());
}

void TstTransactionSlot::droppedReadHandsOverNothing()
{
    TransactionSlot slot(4);
    quint32 value = Untouched;
    // Answered but not yet fetched when the link goes away.
    answerRead(slot, &value, 1);
    slot.drop();
    QVERIFY(slot.isIdle());
    QCOMPARE(value, Untouched);

    // In flight when the link goes away: idle at once, and a late finish
    // of the link's thread finds nothing to end.
    QVERIFY(slot.admit(&value, 1));
    slot.begin();
    slot.drop();
    QVERIFY(slot.isIdle());
    QVERIFY(!slot.finishAnswered());
    QVERIFY(slot.isIdle());
    QCOMPARE(value, Untouched);
}

// A link's thread answers each read while a second one (a time-out, a
// close) tries to end it as failed, and the caller polls: exactly one
// ending wins, the outcome is the winner's, and the values arrive complete
// exactly when the answer won.  Under ThreadSanitizer this also checks the
// hand-over's ordering.
void TstTransactionSlot::finishRacesAgainstFinishAndPoll()
{
    constexpr int Rounds = 2000;
    constexpr int Count = 6;
    TransactionSlot slot(Count);
    std::atomic<int> round{-1};
    // Rounds each link thread is through with, and the endings each won.
    std::atomic<int> done[2] = {{0}, {0}};
    std::atomic<int> wins[2] = {{0}, {0}};

    auto linkThread = [&](int who) {
        for (int r = 0; r < Rounds; ++r) {
            while (round.load() < r)
                std::this_thread::yield();
            bool won;
            if (who == 0) {
                for (int k = 0; k < Count; ++k)
                    slot.values()[k] = quint32(r * Count + k);
                won = slot.finishAnswered();
            } else {
                won = slot.finishFailed(QStringLiteral("timed out"));
            }
            if (won)
                ++wins[who];
            done[who] = r + 1;
        }
    };
    std::thread answering(linkThread, 0);
    std::thread failing(linkThread, 1);

    int mismatches = 0;
    for (int r = 0; r < Rounds; ++r) {
        quint32 dest[Count];
        std::fill(dest, dest + Count, Untouched);
        if (!slot.admit(dest, Count))
            break;
        slot.begin();
        round = r;
        while (!slot.isIdle())
            std::this_thread::yield();
        const bool answered = slot.commOk();
        for (int k = 0; k < Count; ++k) {
            const quint32 want = answered ? quint32(r * Count + k) : Untouched;
            mismatches += dest[k] != want ? 1 : 0;
        }
        if (slot.failure() != (answered ? QString() : QStringLiteral("timed out")))
            ++mismatches;
        // Both link threads are through with this round before the next one.
        while (done[0].load() != r + 1 || done[1].load() != r + 1)
            std::this_thread::yield();
    }
    round = Rounds;
    answering.join();
    failing.join();
    QCOMPARE(mismatches, 0);
    QCOMPARE(wins[0].load() + wins[1].load(), Rounds);
}

QTEST_GUILESS_MAIN(TstTransactionSlot)
#include "tst_transactionslot.moc"
