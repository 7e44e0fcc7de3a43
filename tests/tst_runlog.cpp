/*
 * Tests the run log that basefun::WriteSysRecord appends to SysRecord.txt in the working
 * directory. They cover its line format, how a failed write is reported through Notice, how text
 * is split into lines, rotation into numbered older files, the start record and writes from
 * several threads. Each test runs in a fresh TestDir made by init and dropped by cleanup, so each
 * one starts without a log file. Lines are read back with TestDir::logLines, which gives whole
 * lines, or TestDir::logTexts, which gives the text after the time stamp.
 */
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
    // Each test gets its own directory, so a log left by one test is not seen by the next.
    void init() { m_dir.reset(new TestDir); }
    void cleanup() { m_dir.reset(); }
    void lineFormatAndCreation();
    void unwritableLogIsReportedOnce();
    void linesAreNeverEmptyOrSplit_data();
    void linesAreNeverEmptyOrSplit();
    void rotation();
    void startRecord();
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
    // The stamp is hh:mm:ss.zzz, 12 characters, followed by " :" and the text; the hour range 00
    // to 23 rules out a 12-hour clock.
    static const QRegularExpression format(R"(^([01]\d|2[0-3]):[0-5]\d:[0-5]\d\.\d{3} :Start InitToolBar$)");
    QVERIFY2(format.match(lines[0]).hasMatch(), qPrintable(lines[0]));
    QVERIFY(lines[1].endsWith(" :second"));
}

// A read-only working directory once made every log line show a box, which
// made the program unusable.
void TstRunLog::unwritableLogIsReportedOnce()
{
    // A directory in the log's place cannot be opened for appending, even by root.
    QVERIFY(QDir().mkdir("SysRecord.txt"));
    Notice::Recorder notices;
    basefun b;
    for (int i = 0; i < 50; ++i)
        QVERIFY(!b.WriteSysRecord(QStringLiteral("lost %1").arg(i)));
    auto messages = notices.messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].kind, Notice::Kind::Information);
    // Says what happened, not that a file was not found.
    QCOMPARE(messages[0].title, QStringLiteral("Run log"));
    // Only the first two lines of the notice are compared: the folder, then the path in the way
    // and why it cannot be opened.
    QCOMPARE(messages[0].text.section('\n', 0, 1),
             QStringLiteral("The run log cannot be written in the folder %1.\n%2: a folder of that name is in the way")
                 .arg(QDir::currentPath(), QDir::current().filePath("SysRecord.txt")));

    // Once the log can be written again, it says how much is missing.
    QVERIFY(QDir().rmdir("SysRecord.txt"));
    QVERIFY(b.WriteSysRecord("back"));
    // The count of lost lines goes in as a line of its own, just before the first line that could
    // be written again.
    QCOMPARE(TestDir::logTexts(), (QStringList{"Run log: 50 line(s) before this one could not be written", "back"}));
    QVERIFY(b.WriteSysRecord("next"));
    QCOMPARE(TestDir::logTexts().size(), 3);

    // A new run of failures is reported again, once.
    TestDir::clearLog();
    QVERIFY(QDir().mkdir("SysRecord.txt"));
    QVERIFY(!b.WriteSysRecord("lost"));
    QVERIFY(!b.WriteSysRecord("lost"));
    // The recorder keeps earlier notices, so 2 means this second run of two failed writes added
    // exactly one.
    QCOMPARE(notices.messages().size(), 2);
    QVERIFY(QDir().rmdir("SysRecord.txt"));
    QVERIFY(b.WriteSysRecord("back"));
}

void TstRunLog::linesAreNeverEmptyOrSplit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << QString() << QStringList{};
    QTest::newRow("blanks only") << QStringLiteral("  \t ") << QStringList{};
    QTest::newRow("trailing line end") << QStringLiteral("SetCommState\n") << QStringList{"SetCommState"};
    // Line ends written as \r\n, \n or \r all split the text, and the empty line between b and c
    // is dropped.
    QTest::newRow("inner line ends") << QStringLiteral("a\r\nb\n\nc\rd") << QStringList{"a", "b", "c", "d"};
    QTest::newRow("blanks around kept") << QStringLiteral("  x  \n \n") << QStringList{"  x  "};
}

void TstRunLog::linesAreNeverEmptyOrSplit()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    basefun b;
    QVERIFY(b.WriteSysRecord(text));
    const QStringList written = TestDir::logLines();
    QCOMPARE(written.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        // Every line carries its own time stamp.
        QCOMPARE(written[i].mid(12, 2), QStringLiteral(" :"));
        // Text starts at character 14: 12 for the time stamp plus 2 for " :".
        QCOMPARE(written[i].mid(14), lines[i]);
    }
    // Writing nothing must not even create the file.
    if (lines.isEmpty())
        QVERIFY(!QFile::exists("SysRecord.txt"));
}

void TstRunLog::rotation()
{
    // The limit is 1000 bytes with two older files kept; the setting is static and is put back to
    // the defaults further down.
    basefun::SetSysRecordRotation(1000, 2);
    basefun b;
    const QString line(90, QLatin1Char('r'));
    // 105 bytes a line: the log moves on at the first line after 1000 bytes.
    for (int i = 0; i < 10; ++i)
        QVERIFY(b.WriteSysRecord(QStringLiteral("%1 ").arg(i) + line));
    QVERIFY(!QFile::exists("SysRecord.1.txt"));
    QVERIFY(b.WriteSysRecord("eleventh"));
    QVERIFY(QFile::exists("SysRecord.1.txt"));
    QCOMPARE(TestDir::logTexts(), QStringList{"eleventh"});

    for (int i = 0; i < 40; ++i)
        QVERIFY(b.WriteSysRecord(QStringLiteral("%1 ").arg(i + 11) + line));
    basefun::SetSysRecordRotation(basefun::DefaultSysRecordLimit, basefun::DefaultSysRecordKept);
    // Two old logs are kept, each starting where the newer one ended.
    QVERIFY(!QFile::exists("SysRecord.3.txt"));
    QFile older("SysRecord.2.txt"), newer("SysRecord.1.txt");
    QVERIFY(older.open(QIODevice::ReadOnly));
    QVERIFY(newer.open(QIODevice::ReadOnly));
    QVERIFY(older.size() > 1000 && older.size() < 1200);
    QVERIFY(newer.size() > 1000 && newer.size() < 1200);
    // mid(14) drops the time stamp; the leading numbers show that no line is lost or repeated
    // where one file ends and the next begins.
    const QString lastOfOlder = QString::fromUtf8(older.readAll()).trimmed().section('\n', -1).mid(14);
    const QString firstOfNewer = QString::fromUtf8(newer.readAll()).section('\n', 0, 0).mid(14);
    QCOMPARE(firstOfNewer.section(' ', 0, 0).toInt(), lastOfOlder.section(' ', 0, 0).toInt() + 1);
    // The last line written, number 50, is in the current log.
    QCOMPARE(TestDir::logTexts().last().section(' ', 0, 0), QStringLiteral("50"));
}

void TstRunLog::startRecord()
{
    basefun b;
    QVERIFY(b.WriteStartRecord());
    const QStringList texts = TestDir::logTexts();
    QCOMPARE(texts.size(), 1);
    // The version must be three dotted numbers, the time must have seconds, and the folder must
    // use native separators.
    static const QRegularExpression start(R"(^Kt Smart \d+\.\d+\.\d+ started (\d{4}-\d\d-\d\d \d\d:\d\d:\d\d) in (.+)$)");
    const auto m = start.match(texts[0]);
    QVERIFY2(m.hasMatch(), qPrintable(texts[0]));
    const QDateTime at = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // A minute's tolerance lets a slow run pass without depending on the exact second.
    QVERIFY(qAbs(at.secsTo(QDateTime::currentDateTime())) < 60);
    QCOMPARE(m.captured(2), QDir::toNativeSeparators(QDir::currentPath()));
}

void TstRunLog::concurrentWritersNeverInterleave()
{
    const int threads = 4;
    const int perThread = 300;
    // Long lines make a torn write likely if writers were not serialised.
    const QString padding(200, QLatin1Char('x'));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // Each thread has its own basefun, so the test passes only if writes from separate
        // instances are kept apart.
        workers.emplace_back([t, &padding] {
            basefun b;
            for (int i = 0; i < perThread; ++i)
                b.WriteSysRecord(QStringLiteral("t%1 n%2 %3 end").arg(t).arg(i).arg(padding));
        });
    }
    for (auto &w : workers)
        w.join();

    const QStringList texts = TestDir::logTexts();
    // The count shows that no line was lost; the set below shows that none was duplicated or
    // garbled.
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
        // The write made on the worker still reports its failure by returning false.
        answered = !b.WriteSysRecord("from worker");
    });
    worker.join();
    QVERIFY(answered);
    // Nothing is shown until the GUI thread runs its event loop.
    QVERIFY(notices.messages().isEmpty());
    // QTRY_COMPARE runs the event loop until the notice posted from the worker arrives, or it
    // times out.
    QTRY_COMPARE(notices.messages().size(), 1);
    QVERIFY(notices.messages()[0].text.startsWith(QStringLiteral("The run log cannot be written in the folder ")));
}

QTEST_GUILESS_MAIN(TstRunLog)
#include "tst_runlog.moc"
