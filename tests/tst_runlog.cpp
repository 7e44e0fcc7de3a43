#include "basefun.h"
#include "notice.h"
#include "testdir.h"

#include <QRegularExpression>
#include <QtTest>
#include <thread>
#include <vector>

class TstRunLog : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_dir.reset(new TestDir); }
    void cleanup() { m_dir.reset(); }
    void lineFormatAndCreation();
    void unwritableLogIsReported();
    void concurrentWritersNeverInterleave();
    void failureOnWorkerIsShownOnGuiThread();

private:
    QScopedPointer<TestDir> m_dir;
};

void TstRunLog::lineFormatAndCreation()
{
    QVERIFY(!QFile::exists("SysRecord.txt"));
    basefun b;
    QVERIFY(b.WriteSysRecord("Start InitToolBar"));
    QVERIFY(b.WriteSysRecord("second"));
    const QStringList lines = TestDir::logLines();
    QCOMPARE(lines.size(), 2);
    static const QRegularExpression format(R"(^([01]\d|2[0-3]):[0-5]\d:[0-5]\d\.\d{3} :Start InitToolBar$)");
    QVERIFY2(format.match(lines[0]).hasMatch(), qPrintable(lines[0]));
    QVERIFY(lines[1].endsWith(" :second"));
}

void TstRunLog::unwritableLogIsReported()
{
    // A directory in the log's place cannot be opened for appending, even by root.
    QVERIFY(QDir().mkdir("SysRecord.txt"));
    Notice::Recorder notices;
    basefun b;
    QVERIFY(!b.WriteSysRecord("lost"));
    QVERIFY(!b.WriteSysRecord("lost again"));
    const auto messages = notices.messages();
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[0].kind, Notice::Kind::Information);
    QCOMPARE(messages[0].title, QStringLiteral("NO"));
    QCOMPARE(messages[0].text, QStringLiteral("Can not find SysRecord.txt!"));
}

void TstRunLog::concurrentWritersNeverInterleave()
{
    const int threads = 4;
    const int perThread = 300;
    // Long lines make a torn write likely if writers were not serialised.
    const QString padding(200, QLatin1Char('x'));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, &padding] {
            basefun b;
            for (int i = 0; i < perThread; ++i)
                b.WriteSysRecord(QStringLiteral("t%1 n%2 %3 end").arg(t).arg(i).arg(padding));
        });
    }
    for (auto &w : workers)
        w.join();

    const QStringList texts = TestDir::logTexts();
    QCOMPARE(texts.size(), threads * perThread);
    static const QRegularExpression whole(QStringLiteral("^t(\\d) n(\\d+) x{200} end$"));
    QSet<QString> seen;
    for (const QString &text : texts) {
        const auto m = whole.match(text);
        QVERIFY2(m.hasMatch(), qPrintable(text.left(60)));
        seen.insert(m.captured(1) + ':' + m.captured(2));
    }
    QCOMPARE(seen.size(), threads * perThread);
}

void TstRunLog::failureOnWorkerIsShownOnGuiThread()
{
    QVERIFY(QDir().mkdir("SysRecord.txt"));
    Notice::Recorder notices;
    bool answered = false;
    std::thread worker([&] {
        basefun b;
        answered = !b.WriteSysRecord("from worker");
    });
    worker.join();
    QVERIFY(answered);
    // Nothing is shown until the GUI thread runs its event loop.
    QVERIFY(notices.messages().isEmpty());
    QTRY_COMPARE(notices.messages().size(), 1);
    QCOMPARE(notices.messages()[0].text, QStringLiteral("Can not find SysRecord.txt!"));
}

QTEST_GUILESS_MAIN(TstRunLog)
#include "tst_runlog.moc"
