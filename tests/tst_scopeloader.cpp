// The scope's file jobs on a worker: a recording saved and loaded back with
// its progress, one job at a time, a next job started from the end signal,
// failures told and no rows handed over for them, and a loader that waits
// for its worker when it goes.

#include "scopeloader.h"
#include "testdir.h"

#include <QtTest>
#include <sys/stat.h>

// Each slot builds its own TestDir and ScopeLoader, so no file or loader state carries from one
// test into the next.
class TstScopeLoader : public QObject
{
    Q_OBJECT

private slots:
    void savedRecordingLoadsBack();
    void oneJobAtATime();
    void failuresHandNoRows_data();
    void failuresHandNoRows();
    void goingAwayFinishesTheFile();
};

namespace {

// `rows` rows 1 ms apart; CH(c+1) holds row * (c + 1).
void fill(SampleStore *store, size_t rows)
{
    for (size_t i = 0; i < rows; ++i) {
        // Row i holds i, 2i, 3i and 4i: row 3 gives {3, 6, 9, 12}, and the last of 400000 rows
        // peaks at 1599996, all whole numbers that a double holds exactly.
        const double values[SampleStore::Channels] = {double(i), 2.0 * i, 3.0 * i, 4.0 * i};
        store->appendRow(i / 1000.0, values);
    }
}

// A known setup with every channel enabled; only channel index 1 gets a parameter and a unit,
// which lets the load-back check that text survives the file.
ScopeSetup setupOf(int periodMs)
{
    ScopeSetup setup;
    setup.known = true;
    setup.periodMs = periodMs;
    for (int c = 0; c < ScopeSetup::Channels; ++c)
        setup.channels[c].enabled = true;
    setup.channels[1].parameter = QStringLiteral("P1:2 - speed");
    setup.channels[1].unit = QStringLiteral("rpm");
    return setup;
}

} // namespace

// One loader does a save and then a load; rows are handed over only by the load, and only once.
void TstScopeLoader::savedRecordingLoadsBack()
{
    const TestDir dir;
    const QString name = dir.file("long.scope");
    constexpr size_t Rows = 400000;
    SampleStore recording;
    fill(&recording, Rows);

    ScopeLoader loader;
    QSignalSpy progress(&loader, &ScopeLoader::progress);
    QSignalSpy written(&loader, &ScopeLoader::written);
    QSignalSpy loaded(&loader, &ScopeLoader::loaded);
    // save() returns true when the job is accepted, and the work goes on in the worker, so the
    // loader still reports itself busy on the next line.
    QVERIFY(loader.save(name, setupOf(10), recording));
    QVERIFY(loader.isBusy());
    QCOMPARE(loader.job(), ScopeLoader::Saving);
    QCOMPARE(loader.fileName(), name);
    QCOMPARE(progress.size(), 1); // told at once, before the first tick
    QCOMPARE(progress.first().first().toInt(), 0);
    // The long timeout allows for writing 400000 rows.
    QVERIFY(written.wait(60000));
    QVERIFY(!loader.isBusy());
    // written carries success first and the error text second; a good save leaves the text empty.
    QCOMPARE(written.first().at(0).toBool(), true);
    QCOMPARE(written.first().at(1).toString(), QString());
    QVERIFY(loaded.isEmpty());
    QVERIFY(!loader.takeLoaded()); // a save hands no rows

    // Cleared so that the loop below sees only the load's ticks.
    progress.clear();
    QVERIFY(loader.load(name));
    QCOMPARE(loader.job(), ScopeLoader::Loading);
    QVERIFY(loaded.wait(60000));
    // Starting at -1 lets a first tick of 0 pass; after that the percentages may repeat but never
    // fall, and never exceed 100.
    int before = -1;
    for (const QList<QVariant> &tick : progress) {
        const int percent = tick.first().toInt();
        QVERIFY2(percent >= before && percent <= 100, qPrintable(QString::number(percent)));
        before = percent;
    }
    const auto result = loaded.first().first().value<ScopeFile::ReadResult>();
    QVERIFY(result.opened);
    QCOMPARE(result.rows, Rows);
    QCOMPARE(result.setup.periodMs, 10);
    QCOMPARE(result.setup.channels[1].unit, QStringLiteral("rpm"));
    const std::unique_ptr<SampleStore> rows = loader.takeLoaded();
    QVERIFY(rows);
    QCOMPARE(rows->rows(), Rows);
    // The first, second, middle and last rows stand for the whole recording.
    for (size_t i : {size_t(0), size_t(1), Rows / 2, Rows - 1}) {
        QCOMPARE(rows->time(i), recording.time(i));
        for (int c = 0; c < SampleStore::Channels; ++c)
            QCOMPARE(rows->value(c, i), recording.value(c, i));
    }
    QVERIFY(!loader.takeLoaded()); // handed over once
    // The load emitted no second written signal.
    QCOMPARE(written.size(), 1);
}

void TstScopeLoader::oneJobAtATime()
{
    // A load from a pipe lasts until the test has written it: the loader is
    // busy for as long as the test likes.
    const TestDir dir;
    const QString pipe = dir.file("slow.scope");
    // mkfifo makes a named pipe with owner-only read and write access; the test fails at once if
    // it cannot be made.
    QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    SampleStore recording;
    fill(&recording, 10);

    ScopeLoader loader;
    QSignalSpy loaded(&loader, &ScopeLoader::loaded);
    QVERIFY(loader.load(pipe));
    // While busy, every new job is refused with false, and none of them creates its file.
    QVERIFY(!loader.load(dir.file("other.scope")));
    QVERIFY(!loader.save(dir.file("other.scope"), setupOf(10), recording));
    QVERIFY(!loader.writeCsv(dir.file("other.csv"), {"Time (s)"}, recording));
    QCOMPARE(loader.job(), ScopeLoader::Loading);
    QCOMPARE(loader.fileName(), pipe);
    QVERIFY(!QFile::exists(dir.file("other.scope")));
    QVERIFY(!QFile::exists(dir.file("other.csv")));

    // From the end signal the next job starts at once: the worker is gone.
    const QString csv = dir.file("next.csv");
    bool nextStarted = false;
    // The handler is connected after the load started, and it runs inside the end signal, where
    // the loader must already be idle.
    connect(&loader, &ScopeLoader::loaded, this, [&] {
        QVERIFY(!loader.isBusy());
        nextStarted = loader.writeCsv(csv, {"Time (s)", "CH1", "CH2", "CH3", "CH4"}, recording);
    });
    QSignalSpy written(&loader, &ScopeLoader::written);
    {
        // The inner block closes the writer, which ends the pipe and lets the reader finish.
        QFile writer(pipe);
        QVERIFY(writer.open(QIODevice::WriteOnly));
        // Two rows, each a time followed by four values.
        writer.write("0 1 2 3 4\n0.01 5 6 7 8\n");
    }
    QVERIFY(loaded.wait(10000));
    QCOMPARE(loaded.first().first().value<ScopeFile::ReadResult>().rows, size_t(2));
    QVERIFY(nextStarted);
    QVERIFY(written.wait(10000));
    QCOMPARE(written.first().first().toBool(), true);
    QFile out(csv);
    QVERIFY(out.open(QIODevice::ReadOnly));
    // The CSV is written from `recording`, with 10 rows, not from the pipe's 2: 1 + 10 = 11
    // newlines.
    QCOMPARE(out.readAll().count('\n'), 11); // the header and ten rows
}

void TstScopeLoader::failuresHandNoRows_data()
{
    QTest::addColumn<int>("job");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    // Null content means no file is made. The folder "none" is never created, so the save and CSV
    // cases fail when they open the file.
    QTest::newRow("load: no such file") << int(ScopeLoader::Loading) << "missing.scope" << QByteArray();
    // The explicit length of 12 keeps the NUL byte inside the content.
    QTest::newRow("load: not text") << int(ScopeLoader::Loading) << "binary.scope" << QByteArray("0 1 2 3 4\n\0\n", 12);
    QTest::newRow("save: no such folder") << int(ScopeLoader::Saving) << "none/out.scope" << QByteArray();
    QTest::newRow("csv: no such folder") << int(ScopeLoader::Writing) << "none/out.csv" << QByteArray();
}

void TstScopeLoader::failuresHandNoRows()
{
    QFETCH(int, job);
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    const TestDir dir;
    const QString name = dir.file(file);
    // isNull separates "no file" from content that is merely empty.
    if (!content.isNull()) {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    SampleStore recording;
    fill(&recording, 5);
    ScopeLoader loader;
    QSignalSpy loaded(&loader, &ScopeLoader::loaded);
    QSignalSpy written(&loader, &ScopeLoader::written);
    if (job == ScopeLoader::Loading) {
        QVERIFY(loader.load(name));
        QVERIFY(loaded.wait(10000));
        const auto result = loaded.first().first().value<ScopeFile::ReadResult>();
        // A failed load either did not open the file, or opened it and gave a refusal. The message
        // prints both texts.
        QVERIFY2(!result.opened || !result.refusal.isEmpty(), qPrintable(result.error + result.refusal));
        QVERIFY(!loader.takeLoaded());
    } else {
        QVERIFY(job == ScopeLoader::Saving ? loader.save(name, setupOf(10), recording)
                                           : loader.writeCsv(name, {"Time (s)"}, recording));
        QVERIFY(written.wait(10000));
        QCOMPARE(written.first().at(0).toBool(), false);
        QVERIFY(!written.first().at(1).toString().isEmpty());
    }
    QVERIFY(!loader.isBusy());
    // job() still names the kind of the finished job after the loader has become idle.
    QCOMPARE(int(loader.job()), job);
}

void TstScopeLoader::goingAwayFinishesTheFile()
{
    const TestDir dir;
    const QString name = dir.file("whole.scope");
    constexpr size_t Rows = 300000;
    SampleStore recording;
    fill(&recording, Rows);
    {
        // The loader is destroyed right after the save is accepted, while `recording` is still
        // alive.
        ScopeLoader loader;
        QVERIFY(loader.save(name, setupOf(10), recording));
    } // waits for the worker, which still reads `recording`
    SampleStore back;
    // The file is read back directly, with no loader.
    const ScopeFile::ReadResult result = ScopeFile::read(name, &back);
    QCOMPARE(result.rows, Rows);
    // Channel 3 of the last row must be 4 * 299999 = 1199996, so the file was written to its end.
    QCOMPARE(back.value(3, Rows - 1), recording.value(3, Rows - 1));
}

// This gives a QCoreApplication event loop, which QSignalSpy::wait needs for queued signals to
// arrive.
QTEST_GUILESS_MAIN(TstScopeLoader)
#include "tst_scopeloader.moc"
