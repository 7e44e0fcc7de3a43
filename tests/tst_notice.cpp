#include "notice.h"

#include <QtTest>
#include <atomic>
#include <thread>

// Message boxes are shown on the GUI thread only; a worker never waits on one.
class TstNotice : public QObject
{
    Q_OBJECT

private slots:
    void guiThreadShowsAtOnceWithAnswer();
    void workerHandsOverAndReturnsAtOnce();
};

void TstNotice::guiThreadShowsAtOnceWithAnswer()
{
    Notice::Recorder notices(Notice::Yes);
    QCOMPARE(Notice::question(nullptr, "Yes", "Save?"), int(Notice::Yes));
    QCOMPARE(Notice::critical(nullptr, "ERROR", "SetComm!"), int(Notice::Yes));
    const auto messages = notices.messages();
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[0].kind, Notice::Kind::Question);
    QCOMPARE(messages[0].buttons, int(Notice::Yes | Notice::No));
    QCOMPARE(messages[1].kind, Notice::Kind::Critical);
    QCOMPARE(messages[1].title, QStringLiteral("ERROR"));
    QCOMPARE(messages[1].text, QStringLiteral("SetComm!"));
}

void TstNotice::workerHandsOverAndReturnsAtOnce()
{
    QList<Notice::Message> shown;
    QList<QThread *> shownOn;
    int parented = 0;
    const Notice::Presenter previous = Notice::setPresenter([&](QWidget *parent, const Notice::Message &m) {
        shown.append(m);
        shownOn.append(QThread::currentThread());
        parented += parent != nullptr;
        return int(Notice::Ok);
    });

    std::atomic<int> answer{-1};
    QWidget *someParent = reinterpret_cast<QWidget *>(this);   // never dereferenced: dropped on hand-over
    std::thread worker([&] { answer = Notice::warning(someParent, "Error", "Error Code is 5"); });
    worker.join();
    QCOMPARE(answer.load(), int(Notice::NoButton));
    QVERIFY(shown.isEmpty());

    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(shownOn[0], QThread::currentThread());
    QCOMPARE(parented, 0);
    QCOMPARE(shown[0].kind, Notice::Kind::Warning);
    QCOMPARE(shown[0].title, QStringLiteral("Error"));
    QCOMPARE(shown[0].text, QStringLiteral("Error Code is 5"));
    Notice::setPresenter(previous);
}

QTEST_GUILESS_MAIN(TstNotice)
#include "tst_notice.moc"
