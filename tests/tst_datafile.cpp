/*
 * Checks basefun's column data file: CreateDataFile empties a file, OpenDataFileAppend with a
 * column count lets WriteDataLine add one line per call, and OpenDataFileRead lets ReadDataColumn
 * return one column at a time. File names are relative, so each test works inside the TestDir made
 * in init and dropped in cleanup, and the log checks read that directory's run log.
 */
#include "basefun.h"
#include "testdir.h"

#include <QtTest>

// The numbers-in-columns file behind the scope's recordings.
class TstDataFile : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_dir.reset(new TestDir); }
    void cleanup() { m_dir.reset(); }
    void lineTextAndReadBack();
    void createEmptiesAndReadSkipsShortLines();
    void failedAppendOpenWritesNothing();
    void missingFileForRead();

private:
    QScopedPointer<TestDir> m_dir;
};

// Reads a whole file for byte comparison; the open is not checked, so a missing file reads as
// empty.
static QByteArray contents(const QString &name)
{
    QFile f(name);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void TstDataFile::lineTextAndReadBack()
{
    basefun b;
    QVERIFY(b.CreateDataFile("wave.txt"));
    QVERIFY(b.OpenDataFileAppend("wave.txt", 2));
    const double first[] = {1, 2};
    const double second[] = {-12.5, 0.000123456789};
    QVERIFY(b.WriteDataLine(first));
    QVERIFY(b.WriteDataLine(second));
    QVERIFY(b.CloseDataFile());

    const QByteArray text = contents("wave.txt");
    QCOMPARE(text.left(text.indexOf('\n') + 1),
             QByteArray("        1.000000e+00    2.000000e+00    \n"));

    QVERIFY(b.OpenDataFileRead("wave.txt"));
    // 0.000123456789 comes back as 1.234568e-04 because a line keeps six decimals of mantissa.
    QCOMPARE(b.ReadDataColumn(1), (QVector<double>{2.0, 1.234568e-04}));
    // Each call rewinds.
    QCOMPARE(b.ReadDataColumn(0), (QVector<double>{1.0, -12.5}));
    // A column index past the last column gives an empty vector, not zeros.
    QCOMPARE(b.ReadDataColumn(2), QVector<double>{});
    QVERIFY(b.CloseDataFile());
}

void TstDataFile::createEmptiesAndReadSkipsShortLines()
{
    {
        QFile f("mixed.txt");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old content\n");
    }
    basefun b;
    QVERIFY(b.CreateDataFile("mixed.txt"));
    QCOMPARE(contents("mixed.txt"), QByteArray());

    QFile f("mixed.txt");
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Tabs are not separators; text that is not a number reads as 0.
    f.write("1 2 3\n4\n5\t6 7\n8 abc\n");
    f.close();
    QVERIFY(b.OpenDataFileRead("mixed.txt"));
    // Column 1 of each line: "1 2 3" gives 2, "4" is skipped as too short, "5\t6 7" splits only at
    // the space into "5\t6" and "7" and gives 7, and "8 abc" gives 0.
    QCOMPARE(b.ReadDataColumn(1), (QVector<double>{2, 7, 0}));
    b.CloseDataFile();
}

void TstDataFile::failedAppendOpenWritesNothing()
{
    TestDir::clearLog();
    QVERIFY(QDir().mkdir("adir"));
    basefun b;
    // A directory cannot be opened as a file for appending, so the open fails and logs one line.
    QVERIFY(!b.OpenDataFileAppend("adir", 3));
    const double values[] = {1, 2, 3};
    // Column count is 0 now: the line is empty and no value leaks anywhere.
    QVERIFY(b.WriteDataLine(values));
    QVERIFY(b.CloseDataFile());
    QCOMPARE(TestDir::logTexts(), QStringList{"Can not find adir Append Mode"});
}

void TstDataFile::missingFileForRead()
{
    basefun b;
    QVERIFY(!b.OpenDataFileRead("nothere.txt"));
    // After a failed open, reading gives nothing.
    QVERIFY(b.ReadDataColumn(0).isEmpty());
    QCOMPARE(TestDir::logTexts(), QStringList{"Can not find nothere.txt"});
}

QTEST_GUILESS_MAIN(TstDataFile)
#include "tst_datafile.moc"
