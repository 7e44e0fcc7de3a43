/*
 * Tests loading series catalogues from .cfg files through Catalogue::LoadCfgFile, ParseCfgFile and
 * ParseCfgText, and SeriesCatalogue's background load. Each test gets a fresh TestDir; init copies
 * four fixtures into it, and LoadCfgFile looks up "<series>.cfg" there, as the logged native path
 * shows. Two channels are checked separately: run-log lines through TestDir::logTexts, and user
 * boxes through Notice::Recorder, which must stay empty because the catalogue reports only to its
 * caller. Many tests load "second" first so that a failed load can be shown to leave those 5 rows
 * answering.
 */
#include "catalogue.h"
#include "notice.h"
#include "seriescatalogue.h"
#include "testdir.h"

#include <QtTest>

// Loading a series file: the run-log lines, a second load replacing the first,
// files that cannot be opened or are refused, the two encodings, and the
// catalogue in use loaded in the background.
class TstCatalogueLoad : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void logLinesOfALoad();
    void secondSeriesLeavesNothingOfTheFirst();
    void missingFileKeepsThePreviousCatalogue();
    void tooBigFileIsRefused();
    void refusedFile_data();
    void refusedFile();
    void parseCfgFileAloneIsAtomicToo();
    void sectionsInAnyOrderAndCrLf();
    void utf8AndGbkGiveTheSameNames();
    void largeCatalogue();
    void loadInTheBackground();

private:
    // Reads from KT_TEST_DATA, not the test directory, and returns an empty string when the file
    // cannot be opened, so a missing fixture shows up as a failed contains() check in the caller.
    static QString fixture(const QString &name);
    // A failed QVERIFY here returns only from this helper; the calling test goes on and fails at
    // its own next check. Truncate makes a second write replace the file rather than extend it.
    void writeFile(const QString &name, const QByteArray &bytes);
    // Created in init and deleted in cleanup, so each test function and each data row gets its own
    // directory and log.
    TestDir *m_dir = nullptr;
};

QString TstCatalogueLoad::fixture(const QString &name)
{
    QFile f(QStringLiteral(KT_TEST_DATA "/") + name);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(f.readAll());
}

void TstCatalogueLoad::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(m_dir->file(name));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The four fixtures are copied so that LoadCfgFile, which looks in the test directory, finds them
// by series name.
void TstCatalogueLoad::init()
{
    m_dir = new TestDir;
    for (const char *name : {"example.cfg", "second.cfg", "zh_utf8.cfg", "zh_gbk.cfg"})
        QVERIFY(QFile::copy(QStringLiteral(KT_TEST_DATA "/") + name, m_dir->file(name)));
}

void TstCatalogueLoad::cleanup()
{
    delete m_dir;
}

// The log order is fixed: group numbers, row total, the base row of each group, then a summary.
// Bases 0,10,30 come from counts 10, 20, 5 as 0, 0+10, 10+20, and 10+20+5 gives the 35 rows.
void TstCatalogueLoad::logLinesOfALoad()
{
    Notice::Recorder notices;
    Catalogue cat;
    QVERIFY(cat.LoadCfgFile(QStringLiteral("example")));
    QCOMPARE(TestDir::logTexts(),
             (QStringList{"NumGroup is :0,1,2,", "TotalFunc is :35", "CalGroupBaseIndex is :0,10,30,",
                          "Loaded " + QDir::toNativeSeparators(m_dir->file("example.cfg")) + ": 35 parameters in 3 groups"}));
    QVERIFY(notices.messages().isEmpty());
    QCOMPARE(cat.VGroupBaseIndex, (QVector<qint32>{0, 10, 30}));
    QCOMPARE(cat.LFuncCodeName.size(), 35);
}

// second.cfg holds groups 5 and 7 with bases 0 and 3, so 3 and 2 rows. Group 0 of the first series
// must therefore be gone, and row 10 lies past 5 rows and answers "Err".
void TstCatalogueLoad::secondSeriesLeavesNothingOfTheFirst()
{
    Catalogue cat;
    QVERIFY(cat.LoadCfgFile(QStringLiteral("example")));
    // generation() changes on every successful load, so a saved value tells whether the rows still
    // mean what they meant.
    const quint64 first = cat.generation();
    QVERIFY(cat.LoadCfgFile(QStringLiteral("second")));
    // Rows now mean other parameters: holders of per-row values must see it.
    QVERIFY(cat.generation() != first);

    QCOMPARE(cat.GetTotalFunc(), 5);
    QCOMPARE(cat.VGroupBaseIndex, (QVector<qint32>{0, 3}));
    QCOMPARE(cat.VNumGroup, (QVector<quint32>{5, 7}));
    QCOMPARE(cat.LFuncCodeName.size(), 5);
    QCOMPARE(cat.VParaAttribute.size(), 5);
    QCOMPARE(cat.VOrgValue.size(), 5);
    QCOMPARE(cat.GetGroupOffset(0), -1);
    QCOMPARE(cat.GetParaName(0, 0), QString());
    QCOMPARE(cat.GetFormTypeByRow(10), QStringLiteral("Err"));
    QCOMPARE(cat.GetParaName(7, 1), QStringLiteral("S7 P1"));
    QCOMPARE(cat.GetOrgValueText(5, 0), QStringLiteral("50.00"));
    QCOMPARE(cat.GetDisGroupNames(), (QStringList{"F05 Comms", "F07 Extra"}));
}

// A file that cannot be found fails before parsing and leaves the generation, and so every table,
// untouched.
void TstCatalogueLoad::missingFileKeepsThePreviousCatalogue()
{
    Notice::Recorder notices;
    Catalogue cat;
    QVERIFY(cat.LoadCfgFile(QStringLiteral("second")));
    const quint64 loaded = cat.generation();
    QString error;
    QVERIFY(!cat.LoadCfgFile(QStringLiteral("KT999"), &error));
    QCOMPARE(cat.generation(), loaded);

    // The caller is told; the catalogue shows nothing itself.
    QCOMPARE(error, QStringLiteral("Can not find file KT999.cfg"));
    QVERIFY(notices.messages().isEmpty());
    QCOMPARE(cat.GetTotalFunc(), 5);
    QCOMPARE(cat.GetParaName(5, 0), QStringLiteral("Base frequency"));
}

// A file picked by mistake (a 200 MB one froze the window for 10 s and took
// 700 MB) is refused before it is read.
void TstCatalogueLoad::tooBigFileIsRefused()
{
    // resize() gives a file of 200 * 1024 * 1024 = 209715200 bytes without writing its contents;
    // the message reports it as 200.0 MB, so MB here is 1024 * 1024 bytes.
    QFile big(m_dir->file("HUGE.cfg"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.resize(200 * 1024 * 1024));
    big.close();
    Catalogue cat;
    QVERIFY(cat.LoadCfgFile(QStringLiteral("second")));
    Notice::Recorder notices;
    QString error;
    QVERIFY(!cat.LoadCfgFile(QStringLiteral("HUGE"), &error));
    QVERIFY(notices.messages().isEmpty());
    QCOMPARE(error, "HUGE.cfg file is error!\n" + QDir::toNativeSeparators(m_dir->file("HUGE.cfg"))
                                   + " is 200.0 MB; configuration files above 16 MB are refused.");
    QCOMPARE(cat.GetTotalFunc(), 5);
    QVERIFY(TestDir::logTexts().last().startsWith("Can not load "));
}

// Each case edits example.cfg in one place.  The run log must name the
// problem, the caller gets it with the line of the section concerned, and
// the series loaded before must go on answering unchanged.
void TstCatalogueLoad::refusedFile_data()
{
    // "from" is replaced by "to" in the text of example.cfg; "logged" lists the ParseCfgFile
    // problem lines and "told" lists the lines the caller receives.
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<QStringList>("told"); // after "broken.cfg file is error!"

    // With the whole section removed there is no line to point at, so the told lines carry no
    // "line N:" prefix, unlike the other rows.
    QTest::newRow("section missing")
        << "[NumGroup]\n{0,1,2}\n" << ""
        << QStringList{"ParseCfgFile: [NumGroup] is missing or malformed",
                       "ParseCfgFile: [NumGroup] has 0 items, but [NumFunc] announces 3 groups"}
        << QStringList{"[NumGroup]{ Item is not find!", "[NumGroup] has 0 items, but [NumFunc] announces 3 groups"};
    // Dropping the closing brace of the last block leaves [GroupName] unparsed, so it counts as
    // empty and also fails the group-count check.
    QTest::newRow("last block never closed")
        << "{F00 Basic,F01 Motor,F02 Monitor}" << "{F00 Basic,F01 Motor,F02 Monitor"
        << QStringList{"ParseCfgFile: [GroupName] is missing or malformed",
                       "ParseCfgFile: [GroupName] has 0 items, but [NumFunc] announces 3 groups"}
        << QStringList{"line 14: [GroupName]} is not find!",
                       "line 14: [GroupName] has 0 items, but [NumFunc] announces 3 groups"};
    // The first [NumFunc] item is the last group position N, so 3 announces positions 0..3, four
    // groups, while the three per-group sections still have 3 items each.
    QTest::newRow("last position beyond the group list")
        << "{2,10,20,5}" << "{3,10,20,5,0}"
        << QStringList{"ParseCfgFile: [NumGroup] has 3 items, but [NumFunc] announces 4 groups",
                       "ParseCfgFile: [DisGroup] has 3 items, but [NumFunc] announces 4 groups",
                       "ParseCfgFile: [GroupName] has 3 items, but [NumFunc] announces 4 groups"}
        << QStringList{"line 2: [NumGroup] has 3 items, but [NumFunc] announces 4 groups",
                       "line 4: [DisGroup] has 3 items, but [NumFunc] announces 4 groups",
                       "line 14: [GroupName] has 3 items, but [NumFunc] announces 4 groups"};
    // Position 2 needs one item for N plus three counts, 4 in all; only 3 are present.
    QTest::newRow("a count missing from [NumFunc]")
        << "{2,10,20,5}" << "{2,10,20}"
        << QStringList{"ParseCfgFile: [NumFunc] has 3 items, but its last position 2 needs 4"}
        << QStringList{"line 6: [NumFunc] has 3 items, but its last position 2 needs 4"};
    // 0xFFFFFFFF is read as 4294967295; as a last position it announces no group, and the file is
    // refused rather than loaded empty.
    QTest::newRow("no group at all")
        << "{2,10,20,5}" << "{0xFFFFFFFF,10,20,5}"
        << QStringList{"ParseCfgFile: [NumFunc] announces no group: its first item is 4294967295"}
        << QStringList{"line 6: [NumFunc] announces no group: its first item is 4294967295"};
    // Dropping "Spare 7" leaves 34 names for the 10+20+5 = 35 rows.
    QTest::newRow("names shorter than the rows")
        << "Spare 5,Spare 7}" << "Spare 5}"
        << QStringList{"ParseCfgFile: [FuncCodeName] has 34 items, but [NumFunc] announces 35 rows"}
        << QStringList{"line 12: [FuncCodeName] has 34 items, but [NumFunc] announces 35 rows"};
    // The counts now sum to 10+20+6 = 36, but all three per-row sections hold 35 items; the told
    // lines do not follow file order.
    QTest::newRow("defaults and attributes shorter than the rows")
        << "{2,10,20,5}" << "{2,10,20,6}"
        << QStringList{"ParseCfgFile: [FuncCodeName] has 35 items, but [NumFunc] announces 36 rows",
                       "ParseCfgFile: [ParaAttribute] has 35 items, but [NumFunc] announces 36 rows",
                       "ParseCfgFile: [OrgValue] has 35 items, but [NumFunc] announces 36 rows"}
        << QStringList{"line 12: [FuncCodeName] has 35 items, but [NumFunc] announces 36 rows",
                       "line 8: [ParaAttribute] has 35 items, but [NumFunc] announces 36 rows",
                       "line 10: [OrgValue] has 35 items, but [NumFunc] announces 36 rows"};
    // Would wrap a signed 32-bit row count to a small number.
    QTest::newRow("counts too large to add up")
        << "{2,10,20,5}" << "{2,0x7FFFFFFF,0x7FFFFFFF,2}"
        << QStringList{"ParseCfgFile: [NumFunc] announces 4294967296 rows, more than a catalogue can hold"}
        << QStringList{"line 6: [NumFunc] announces 4294967296 rows, more than a catalogue can hold"};
}

// Loads "second" first so that the refusal can be shown to keep it, then compares the log lines
// and the caller's text.
void TstCatalogueLoad::refusedFile()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, logged);
    QFETCH(QStringList, told);

    QString text = fixture(QStringLiteral("example.cfg"));
    QVERIFY(text.contains(from));
    text.replace(from, to);
    writeFile(QStringLiteral("broken.cfg"), text.toUtf8());

    Catalogue cat;
    QVERIFY(cat.LoadCfgFile(QStringLiteral("second")));
    // Cleared after the good load, so the lines compared below come only from the refused one.
    TestDir::clearLog();
    Notice::Recorder notices;
    QString error;
    QVERIFY(!cat.LoadCfgFile(QStringLiteral("broken"), &error));

    QStringList problems;
    // Only problem lines are compared; the closing "stays in use" line is checked on its own just
    // below.
    for (const QString &line : TestDir::logTexts()) {
        if (line.startsWith(QLatin1String("ParseCfgFile: ")) && !line.contains(QLatin1String("stays in use")))
            problems << line;
    }
    QCOMPARE(problems, logged);
    QVERIFY(TestDir::logTexts().contains("ParseCfgFile: file refused, the previous catalogue stays in use"));

    QVERIFY(notices.messages().isEmpty());
    // The caller's text is the file header followed by each told line, one per line.
    QCOMPARE(error, QStringLiteral("broken.cfg file is error!\n") + told.join('\n'));

    QCOMPARE(cat.GetTotalFunc(), 5);
    QCOMPARE(cat.VNumGroup, (QVector<quint32>{5, 7}));
    QCOMPARE(cat.VGroupBaseIndex, (QVector<qint32>{0, 3}));
    QCOMPARE(cat.LGroupName, (QStringList{"F05 Comms", "F07 Extra"}));
    QCOMPARE(cat.GetParaName(5, 0), QStringLiteral("Base frequency"));
    QCOMPARE(cat.GetOrgValueText(7, 0), QStringLiteral("3.50"));
}

// ParseCfgFile reads a stream with no file involved; a refused parse must keep the tables it
// replaced, here second's [NumFunc] {1,3,2}.
void TstCatalogueLoad::parseCfgFileAloneIsAtomicToo()
{
    Notice::Recorder notices;
    Catalogue cat;
    QString good = fixture(QStringLiteral("second.cfg"));
    QTextStream goodIn(&good);
    QVERIFY(cat.ParseCfgFile(goodIn));

    // Dropping the last count is the "a count missing from [NumFunc]" case, refused for its
    // length.
    QString bad = fixture(QStringLiteral("example.cfg")).replace("{2,10,20,5}", "{2,10,20}");
    QTextStream badIn(&bad);
    QVERIFY(!cat.ParseCfgFile(badIn));
    QCOMPARE(cat.GetTotalFunc(), 5);
    QCOMPARE(cat.VNumFunc, (QVector<quint32>{1, 3, 2}));
    QCOMPARE(cat.LFuncCodeName.first(), QStringLiteral("Base frequency"));
}

// Catalogues edited on Windows have CR LF line ends and sections in any order.
void TstCatalogueLoad::sectionsInAnyOrderAndCrLf()
{
    // [NumGroup] comes last and [FuncCodeName] spreads its items over several lines. [NumFunc]
    // {0,2} gives one group, position 0, with 2 rows, and [NumGroup] names it 3, so (3, 1) is row
    // 1, "Relay 2".
    const QByteArray text = "[GroupName]\r\n{F03 Out}\r\n[FuncCodeName]\r\n{\r\nRelay 1,\r\nRelay 2\r\n}\r\n"
                            "[OrgValue]\r\n{1,2}\r\n[ParaAttribute]\r\n{0,0}\r\n[NumFunc]\r\n{0,2}\r\n"
                            "[DisGroup]\r\n{1}\r\n[NumGroup]\r\n{3}\r\n";
    writeFile(QStringLiteral("crlf.cfg"), text);
    Notice::Recorder notices;
    Catalogue cat;
    QVERIFY(cat.LoadCfgFile(QStringLiteral("crlf")));
    QCOMPARE(cat.GetParaName(3, 1), QStringLiteral("Relay 2"));
    QCOMPARE(cat.GetDisGroupNames(), QStringList{QStringLiteral("F03 Out")});
    QVERIFY(notices.messages().isEmpty());
}

// A catalogue written on a Chinese Windows system is GBK; the same catalogue
// saved as UTF-8 must give the same names.
void TstCatalogueLoad::utf8AndGbkGiveTheSameNames()
{
    // Decoding the GBK bytes as UTF-8 must hit invalid sequences; if it did not, both loads could
    // pass through UTF-8 alone and the test would prove nothing about GBK.
    QFile gbkFile(m_dir->file("zh_gbk.cfg"));
    QVERIFY(gbkFile.open(QIODevice::ReadOnly));
    const QByteArray gbkBytes = gbkFile.readAll();
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(gbkBytes.constData(), gbkBytes.size(), &state);
    QVERIFY2(state.invalidChars > 0, "the GBK fixture must not be valid UTF-8");

    Notice::Recorder notices;
    Catalogue utf8, gbk;
    QVERIFY(utf8.LoadCfgFile(QStringLiteral("zh_utf8")));
    QVERIFY(gbk.LoadCfgFile(QStringLiteral("zh_gbk")));
    QVERIFY(notices.messages().isEmpty());

    const QStringList groups{QStringLiteral("F00 基本功能"), QStringLiteral("F01 电机参数")};
    QCOMPARE(utf8.GetDisGroupNames(), groups);
    QCOMPARE(gbk.GetDisGroupNames(), groups);
    QCOMPARE(gbk.LFuncCodeName, utf8.LFuncCodeName);
    QCOMPARE(gbk.GetParaName(0, 0), QStringLiteral("最大频率"));
    QCOMPARE(gbk.GetParaName(0, 1), QStringLiteral("运行方式"));
    QCOMPARE(gbk.GetParaName(1, 0), QStringLiteral("额定电流"));
    QCOMPARE(gbk.FormatValue(1, 1), QStringLiteral("1:运行"));
    QCOMPARE(gbk.GetOptionList(0, 1, 1), (QStringList{QStringLiteral("0:停止"), QStringLiteral("1:运行")}));
}

// More rows than the parameter window has value slots: the catalogue itself
// has no such limit.
void TstCatalogueLoad::largeCatalogue()
{
    // 24 groups of 60 give 1440 rows; row 1000 is group 16, index 40, since 16 * 60 + 40 = 1000.
    const int groups = 24, perGroup = 60, rows = groups * perGroup;
    QStringList numGroup, disGroup, numFunc{QString::number(groups - 1)}, names, attrs, defaults, groupNames;
    for (int g = 0; g < groups; ++g) {
        numGroup << QString::number(g);
        disGroup << QStringLiteral("1");
        numFunc << QString::number(perGroup);
        groupNames << QStringLiteral("F%1 Group").arg(g, 2, 10, QLatin1Char('0'));
        for (int i = 0; i < perGroup; ++i) {
            // Odd indices carry a DEC form and an Off/On option list; even ones are plain names,
            // so neighbouring rows exercise both paths.
            names << (i % 2 ? QStringLiteral("P%1.%2</DEC/><0:Off;1:On;>").arg(g).arg(i)
                            : QStringLiteral("P%1.%2").arg(g).arg(i));
            attrs << QStringLiteral("0x44");
            // Defaults alternate 0 and 1 by row, so row 1000 gets 0 and shows as a number, and row
            // 1001 gets 1 and shows as the option "1:On".
            defaults << QString::number((g * perGroup + i) % 2);
        }
    }
    // Writes each section as its name, then a brace block with one item per line, the layout the
    // parser accepts.
    const auto section = [](const char *name, const QStringList &items) {
        return QString::fromLatin1(name) + QStringLiteral("\n{\n") + items.join(QStringLiteral(",\n"))
               + QStringLiteral("\n}\n");
    };
    const QString text = section("[NumGroup]", numGroup) + section("[DisGroup]", disGroup)
                         + section("[NumFunc]", numFunc) + section("[ParaAttribute]", attrs)
                         + section("[OrgValue]", defaults) + section("[FuncCodeName]", names)
                         + section("[GroupName]", groupNames);
    writeFile(QStringLiteral("BIG.cfg"), text.toUtf8());

    Notice::Recorder notices;
    Catalogue cat;
    QVERIFY(cat.LoadCfgFile(QStringLiteral("BIG")));
    QVERIFY(notices.messages().isEmpty());
    QCOMPARE(cat.GetTotalFunc(), rows);
    QVERIFY(rows > 1000);
    QCOMPARE(cat.GetParaRow(groups - 1, perGroup - 1), rows - 1);
    QCOMPARE(cat.GetParaName(groups - 1, perGroup - 1), QStringLiteral("P23.59"));
    QCOMPARE(cat.GetParaRow(16, 40), 1000);
    QCOMPARE(cat.GetOrgValueText(16, 40), QStringLiteral("0.00"));
    QCOMPARE(cat.GetOrgValueText(16, 41), QStringLiteral("1:On"));
    QCOMPARE(cat.GetFormType(23, 59), QStringLiteral("DEC"));
    QCOMPARE(cat.GetDisGroupNames().size(), groups);
    QCOMPARE(cat.GetDisGroupNames().last(), QStringLiteral("F23 Group"));
}

// The catalogue in use read on a thread of its own: the tables answer
// unchanged until the new ones replace them on this thread, one load at a
// time; a refused file leaves them as they were with the same cause as a
// load on this thread, and no box; a file that cannot be read starts nothing.
void TstCatalogueLoad::loadInTheBackground()
{
    // This file holds only [NumGroup], so a direct load's refusal text, starting at the missing
    // [DisGroup], becomes the exact cause the background load must give later.
    writeFile(QStringLiteral("broken.cfg"), "[NumGroup]\n{0,1}\n");
    Notice::Recorder notices;
    Catalogue direct;
    QString refusal;
    QVERIFY(!direct.LoadCfgFile(QStringLiteral("broken"), &refusal));
    QVERIFY2(refusal.startsWith("broken.cfg file is error!\n[DisGroup]{ Item is not find!\n"), qPrintable(refusal));

    SeriesCatalogue series;
    // loadFinished carries a success flag and, on refusal, the cause text; changed fires only when
    // new tables are in place.
    QSignalSpy changed(&series, &SeriesCatalogue::changed);
    QSignalSpy finished(&series, &SeriesCatalogue::loadFinished);
    // loadNow loads on this thread and has already emitted changed once when it returns.
    QVERIFY(series.loadNow(QStringLiteral("second")));
    QCOMPARE(changed.size(), 1);
    const int secondRows = series.catalogue().GetTotalFunc();
    QVERIFY(secondRows != 35);
    const quint64 generation = series.catalogue().generation();

    // While a load runs, both another load and loadNow return false, and series() and the tables
    // still answer for "second".
    QVERIFY(series.load(QStringLiteral("example")));
    QVERIFY(series.isLoading());
    QVERIFY(!series.load(QStringLiteral("second")));
    QVERIFY(!series.loadNow(QStringLiteral("second")));
    QCOMPARE(series.series(), QStringLiteral("second"));
    QCOMPARE(series.catalogue().GetTotalFunc(), secondRows);
    // wait() runs the event loop, which lets the worker's result be delivered and swapped in on
    // this thread.
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.takeFirst().first().toBool(), true);
    QCOMPARE(changed.size(), 2);
    QVERIFY(!series.isLoading());
    QCOMPARE(series.series(), QStringLiteral("example"));
    QCOMPARE(series.catalogue().GetTotalFunc(), 35);
    QVERIFY(series.catalogue().generation() != generation);
    QVERIFY(notices.messages().isEmpty());

    // A refused background load reports through loadFinished, does not emit changed, and keeps
    // "example".
    QVERIFY(series.load(QStringLiteral("broken")));
    QVERIFY(finished.wait(10000));
    const QList<QVariant> refused = finished.takeFirst();
    QCOMPARE(refused.at(0).toBool(), false);
    QCOMPARE(refused.at(1).toString(), refusal);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(series.series(), QStringLiteral("example"));
    QCOMPARE(series.catalogue().GetTotalFunc(), 35);

    QString error;
    // A missing file fails at once, inside load(), so no worker starts and no loadFinished
    // follows.
    QVERIFY(!series.load(QStringLiteral("NOSUCH"), &error));
    QVERIFY(!series.isLoading());
    QCOMPARE(error, QStringLiteral("Can not find file NOSUCH.cfg"));
    QVERIFY(!finished.wait(100));
    QVERIFY(notices.messages().isEmpty());

    // Gone while its load runs: it waits for the worker, and nothing is told.
    {
        SeriesCatalogue leaving;
        QVERIFY(leaving.load(QStringLiteral("example")));
    }
    // Events are processed after the object is gone, so a late signal from the worker would be
    // dispatched here.
    QCoreApplication::processEvents();
}

// A QCoreApplication with no GUI is enough; it supplies the event loop that QSignalSpy::wait
// needs.
QTEST_GUILESS_MAIN(TstCatalogueLoad)
#include "tst_catalogueload.moc"
