/*
 * Tests the brace-section readers: a header such as "[NumGroup]" names a section whose "{...}"
 * body is split on commas into numbers or trimmed texts. The Load* members report failures through
 * Notice, which a Notice::Recorder captures; the static Read* members report the same text through
 * a string and show nothing. Each data-driven case reads text held in memory through a
 * QTextStream. BindConfigStream prepares a stream over a file, and ReadConfigText reads a whole
 * file and refuses missing, unreadable and oversized ones.
 */
#include "basefun.h"
#include "notice.h"

#include <QtTest>

// The brace-delimited section syntax shared by SysCfg.cfg, the series
// catalogues and TableData.txt.
class TstSectionReaders : public QObject
{
    Q_OBJECT

private slots:
    void vectorData_data();
    void vectorData();
    void stringList_data();
    void stringList();
    void failures_data();
    void failures();
    void firstOccurrenceAndAnyOrder();
    void gbkAndUtf8GiveSameText();
    void readConfigText();
};

using U32s = QVector<quint32>;

void TstSectionReaders::vectorData_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<U32s>("expected");

    QTest::newRow("one line") << "[NumGroup]\n{1,2,3}\n" << U32s{1, 2, 3};
    QTest::newRow("hex and blanks") << "[NumGroup]\n{ 1, 2, 0x10 }\n" << U32s{1, 2, 16};
    // The empty item after the last comma reads as 0, so the result has four entries.
    QTest::newRow("trailing comma adds an empty item") << "[NumGroup]\n{1,2,3,}\n" << U32s{1, 2, 3, 0};
    // Line ends are dropped without adding a separator, so "2" at the end of one line and "3" at
    // the start of the next read as 23.
    QTest::newRow("lines joined without separator") << "[NumGroup]\n{1,2\n3}\n" << U32s{1, 23};
    QTest::newRow("one item per line") << "[NumGroup]\n{\n1,\n2,\n3\n}\n" << U32s{1, 2, 3};
    QTest::newRow("other letter case") << "[numgroup]\n{7}\n" << U32s{7};
    QTest::newRow("header and block on one line") << "[NumGroup]{1,2}\n" << U32s{1, 2};
    QTest::newRow("last line without line end") << "[NumGroup]\n{4,\n5}" << U32s{4, 5};
    QTest::newRow("lines between header and brace skipped") << "[NumGroup]\n; note\n{9}\n" << U32s{9};
    // Only a lower-case "0x" prefix is taken as hex; "0X1F" reads as 0.
    QTest::newRow("upper-case X reads 0, lower x hex") << "[NumGroup]\n{0X1F,0x1F}\n" << U32s{0, 31};
    // Anything outside 0..4294967295, and anything that is not a number, reads as 0 without a
    // notice; vectorData checks that no notice was recorded.
    QTest::newRow("negative, too big, text and empty read 0")
        << "[NumGroup]\n{-1,4294967296,abc,,4294967295}\n" << U32s{0, 0, 0, 0, 4294967295u};
    QTest::newRow("commas outside the braces count") << "[NumGroup]{1}, x\n" << U32s{1, 0};
    // The expectation here is three items, 1, 2 and an empty item read as 0; nothing after the
    // second "{" appears.
    QTest::newRow("second open brace cuts the body") << "[NumGroup]\n{1,2{3,4}\n" << U32s{1, 2, 0};
    QTest::newRow("empty block is one empty item") << "[NumGroup]\n{}\n" << U32s{0};
}

void TstSectionReaders::vectorData()
{
    QFETCH(QString, file);
    QFETCH(U32s, expected);
    Notice::Recorder notices;
    basefun b;
    QTextStream in(&file);
    // Starts with a stale 99, so the comparison proves the reader replaces the vector rather than
    // appending to it.
    U32s out{99};
    QVERIFY(b.LoadVectorData(in, QStringLiteral("[NumGroup]"), out));
    QCOMPARE(out, expected);
    QVERIFY(notices.messages().isEmpty());
}

void TstSectionReaders::stringList_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("trimmed, trailing comma") << "[Unit]\n{ Hz , rpm ,}\n" << QStringList{"Hz", "rpm", ""};
    QTest::newRow("inner white space collapsed") << "[Unit]\n{Max   out\tfrequency,b}\n"
                                                 << QStringList{"Max out frequency", "b"};
    QTest::newRow("over several lines") << "[Unit]\n{\nStop,\nRun,\nJog\n}" << QStringList{"Stop", "Run", "Jog"};
    QTest::newRow("single item") << "[UNIT]{x}" << QStringList{"x"};
}

void TstSectionReaders::stringList()
{
    QFETCH(QString, file);
    QFETCH(QStringList, expected);
    basefun b;
    QTextStream in(&file);
    QStringList out{"stale"};
    // LoadStringList returns the number of items it read, and -1 on failure, as the failures test
    // shows.
    QCOMPARE(b.LoadStringList(in, QStringLiteral("[Unit]"), out), expected.size());
    QCOMPARE(out, expected);
}

void TstSectionReaders::failures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("vectorText");
    QTest::addColumn<QString>("listText");

    QTest::newRow("missing header") << "[Other]\n{1}\n"
                                    << "[NumGroup]{ Item is not find!" << "[NumGroup] Item is not find!";
    QTest::newRow("missing open brace") << "[NumGroup]\n1,2\n"
                                        << "[NumGroup]{ is not find!" << "[NumGroup]{ is not find!";
    QTest::newRow("missing close brace") << "[NumGroup]\n{1,2\n3"
                                         << "[NumGroup]} is not find!" << "[NumGroup]} is not find!";
    QTest::newRow("empty file") << "" << "[NumGroup]{ Item is not find!" << "[NumGroup] Item is not find!";
}

void TstSectionReaders::failures()
{
    QFETCH(QString, file);
    QFETCH(QString, vectorText);
    QFETCH(QString, listText);
    Notice::Recorder notices;
    basefun b;
    QTextStream in(&file);

    U32s numbers{1, 2};
    // The same stream serves both readers after a failure, so each call has to search from the
    // start of the stream; firstOccurrenceAndAnyOrder depends on the same behaviour.
    QVERIFY(!b.LoadVectorData(in, QStringLiteral("[NumGroup]"), numbers));
    // On failure the output is emptied, not left holding the caller's old values.
    QVERIFY(numbers.isEmpty());

    QStringList texts{"a"};
    QCOMPARE(b.LoadStringList(in, QStringLiteral("[NumGroup]"), texts), -1);
    QVERIFY(texts.isEmpty());

    const auto messages = notices.messages();
    // One notice for each failed Load* call, each an Information notice with only an Ok button.
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[0].kind, Notice::Kind::Information);
    QCOMPARE(messages[0].title, QStringLiteral("NO LoadVectorData"));
    QCOMPARE(messages[0].text, vectorText);
    QCOMPARE(messages[0].buttons, int(Notice::Ok));
    QCOMPARE(messages[1].title, QStringLiteral("NO LoadStringList"));
    QCOMPARE(messages[1].text, listText);

    // The quiet readers say the same in words and show nothing.
    QString problem;
    numbers = {1};
    // The problem text matches the notice text exactly, so callers can show it themselves later.
    QVERIFY(!basefun::ReadVectorData(in, QStringLiteral("[NumGroup]"), numbers, &problem));
    QVERIFY(numbers.isEmpty());
    QCOMPARE(problem, vectorText);
    texts = QStringList{"a"};
    QCOMPARE(basefun::ReadStringList(in, QStringLiteral("[NumGroup]"), texts, &problem), -1);
    QVERIFY(texts.isEmpty());
    QCOMPARE(problem, listText);
    // Still two notices: the quiet readers added none.
    QCOMPARE(notices.messages().size(), 2);
}

void TstSectionReaders::firstOccurrenceAndAnyOrder()
{
    QString file = "[B]\n{5}\n[A]\n{1,2}\n[A]\n{3}\n";
    QTextStream in(&file);
    basefun b;
    U32s a, bb;
    // "[A]" appears twice; only the first block, {1,2}, is taken. "[B]" is read afterwards even
    // though it comes earlier in the text.
    QVERIFY(b.LoadVectorData(in, "[A]", a));
    QVERIFY(b.LoadVectorData(in, "[B]", bb));
    QCOMPARE(a, (U32s{1, 2}));
    QCOMPARE(bb, U32s{5});
}

// Catalogues written on a Chinese Windows system are GBK; both must read alike.
void TstSectionReaders::gbkAndUtf8GiveSameText()
{
    const QString text = QStringLiteral("[GroupName]\n{F00 基本功能,F01 电机参数}\n");
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    QVERIFY(gbk);
    // The same text is written once as UTF-8 and once as GBK, so BindConfigStream has to choose
    // the decoding from the bytes alone.
    for (const QByteArray &bytes : {text.toUtf8(), gbk->fromUnicode(text)}) {
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(bytes);
        // Writing leaves the position at the end of the file; seeking back to 0 lets the stream
        // read what was written.
        file.seek(0);
        QTextStream in;
        basefun::BindConfigStream(file, in);
        basefun b;
        QStringList names;
        QCOMPARE(b.LoadStringList(in, "[GroupName]", names), 2);
        QCOMPARE(names, (QStringList{QStringLiteral("F00 基本功能"), QStringLiteral("F01 电机参数")}));
    }
}

// Whole-file reading of configuration files: what is refused, and that the
// problem names the file with its full path.
void TstSectionReaders::readConfigText()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("Some.cfg");
    QString text = QStringLiteral("stale");
    QString problem;
    // A missing file gives Missing and clears the text, which started as "stale".
    QCOMPARE(basefun::ReadConfigText(name, text, &problem), basefun::ConfigRead::Missing);
    QCOMPARE(problem, QDir::toNativeSeparators(name) + " does not exist.");
    QVERIFY(text.isEmpty());

    // A directory exists but cannot be read as a file, so it gives Unreadable, with the system's
    // reason after the colon.
    QCOMPARE(basefun::ReadConfigText(dir.path(), text, &problem), basefun::ConfigRead::Unreadable);
    QVERIFY2(problem.startsWith(QDir::toNativeSeparators(dir.path()) + " cannot be read: "), qPrintable(problem));

    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[A]{电机}\n").toUtf8());
    file.close();
    QCOMPARE(basefun::ReadConfigText(name, text, &problem), basefun::ConfigRead::Ok);
    QCOMPARE(text, QStringLiteral("[A]{电机}\n"));

    // Sparse: the limit is checked before anything is read.
    QVERIFY(file.resize(basefun::ConfigSizeLimit + 1));
    // The file is one byte over the limit and holds no written data, so this result shows the size
    // is checked before any content is read.
    QCOMPARE(basefun::ReadConfigText(name, text, &problem), basefun::ConfigRead::TooBig);
    // The size is shown with one decimal place, so ConfigSizeLimit + 1 bytes appears as 16.0 MB.
    QCOMPARE(problem, QDir::toNativeSeparators(name) + " is 16.0 MB; configuration files above 16 MB are refused.");
    QVERIFY(text.isEmpty());
}

QTEST_GUILESS_MAIN(TstSectionReaders)
#include "tst_sectionreaders.moc"
