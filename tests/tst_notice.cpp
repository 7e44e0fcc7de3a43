/*
 * Checks how Notice reaches the user. On the GUI thread a call goes straight to the presenter and
 * returns its answer. From a worker it is handed to the GUI thread and returns NoButton at once,
 * with the parent dropped. Long texts are shortened for the box, with the whole text under
 * details. Recorder and setPresenter replace the real message box, and each test restores the
 * presenter it found.
 */
#include "notice.h"
#include "noticebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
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
    void longTextFitsTheScreen();
};

void TstNotice::guiThreadShowsAtOnceWithAnswer()
{
    // The recorder answers every box with Yes, which is why critical below also returns Yes.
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
    // Records each message with the thread and whether a parent came along; it always answers Ok.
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
    // The worker got NoButton without waiting for any answer.
    QCOMPARE(answer.load(), int(Notice::NoButton));
    // Nothing is shown until the event loop runs on this thread.
    QVERIFY(shown.isEmpty());

    // QTRY_COMPARE spins the event loop, which delivers the handed-over message.
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(shownOn[0], QThread::currentThread());
    QCOMPARE(parented, 0);
    QCOMPARE(shown[0].kind, Notice::Kind::Warning);
    QCOMPARE(shown[0].title, QStringLiteral("Error"));
    QCOMPARE(shown[0].text, QStringLiteral("Error Code is 5"));
    Notice::setPresenter(previous);
}

// A refused file named each of its 130 lines in a box 2301 px tall whose OK
// was off the screen.
void TstNotice::longTextFitsTheScreen()
{
    QStringList lines;
    for (int k = 0; k < 130; ++k)
        lines << QStringLiteral("line %1: F%2:%3 is not a parameter of this series").arg(k + 1).arg(k / 10).arg(k % 10);
    const QString text = lines.join('\n');
    // Two lines against a limit of 2 stay as they are. With a limit of 3, two lines are kept and
    // the third counts the rest: 130 - 2 = 128.
    QCOMPARE(Notice::ShortenedText("a\nb", 2), QStringLiteral("a\nb"));
    QCOMPARE(Notice::ShortenedText(text, 3),
             lines[0] + '\n' + lines[1] + QStringLiteral("\n… and 128 more line(s): see \"Show Details...\""));

    // Clears any presenter left by earlier code before the real message-box presenter is
    // installed; the old one is restored at the end.
    const Notice::Presenter previous = Notice::setPresenter(nullptr);
    Notice::installMessageBoxPresenter();
    const int screenHeight = QGuiApplication::primaryScreen()->availableGeometry().height();
    struct Seen {
        int height = -1;
        QString text, details;
        bool okVisible = false;
    };
    Seen seen;
    const auto look = [&seen] {
        // Reads the open box's height, texts and OK button, then accepts it so that warning
        // returns.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return false;
        seen.height = box->frameGeometry().height();
        seen.text = box->text();
        seen.details = box->detailedText();
        QAbstractButton *ok = box->button(QMessageBox::Ok);
        // OK counts as reachable only when it is visible and lies inside the box.
        seen.okVisible = ok && ok->isVisible() && box->rect().contains(ok->geometry());
        box->accept();
        return true;
    };
    for (const QString &shown : {text, QStringLiteral("short")}) {
        seen = Seen();
        QTimer poll;
        connect(&poll, &QTimer::timeout, &poll, [&] {
            if (look())
                poll.stop();
        });
        // The timer fires inside warning's modal loop, every 20 ms, until look finds the box.
        poll.start(20);
        Notice::warning(nullptr, "NO", shown);
        QVERIFY(seen.height > 0);
        QVERIFY2(seen.height <= screenHeight, qPrintable(QStringLiteral("%1 > %2, %3 lines").arg(seen.height).arg(screenHeight).arg(seen.text.count('\n') + 1)));
        QVERIFY(seen.okVisible);
        if (shown == text) {
            // What is left out is counted, and the whole text scrolls below.
            QVERIFY(seen.text.startsWith(lines[0] + '\n'));
            QVERIFY2(seen.text.contains(QRegularExpression("… and \\d+ more line\\(s\\)")), qPrintable(seen.text));
            QCOMPARE(seen.details, text);
        } else {
            QCOMPARE(seen.text, QStringLiteral("short"));
            QCOMPARE(seen.details, QString());
        }
    }
    Notice::setPresenter(previous);
}

QTEST_MAIN(TstNotice)
#include "tst_notice.moc"
