/*
 * Exercises how a Catalogue turns a raw parameter value into display text and how it splits an
 * entry into option lists. Each formatting row builds a one-parameter catalogue through
 * oneParameter. It then checks which form the entry is read as (DEC_VALUE, DEC, BIT or HEX) and
 * the text FormatValue returns, while a Notice::Recorder confirms no dialog came up. Other cases
 * parse a whole config text, probe rows outside the catalogue and read GetOptionList blocks by
 * group, index and block number.
 */
#include "catalogue.h"
#include "notice.h"
#include "testdir.h"

#include <QtTest>

// The four display forms of a raw value and the option lists of the edit
// dialog, each case a one-parameter catalogue (group 0, index 0, row 0).
class TstValueForms : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void formatValue_data();
    void formatValue();
    void decLookupLogsNothing();
    void unbalancedBracketsAreLoggedOnceAtLoad();
    void rowsOutsideTheCatalogue();
    void optionList_data();
    void optionList();

private:
    // Made in init and deleted in cleanup, so each case starts with its own TestDir.
    TestDir *m_dir = nullptr;
};

namespace {

// Attribute words: decimals code in bits 1 to 3, unit code in bits 6 to 8.
constexpr quint32 decimals(quint32 code) { return code << 1; }

// Fills every list a lookup reads so that group 0, index 0 and row 0 all name the same entry;
// attribute and orgValue default to 0. TotalFunc is computed last, once the lists above are in
// place.
void oneParameter(Catalogue &cat, const QString &entry, quint32 attribute = 0, quint32 orgValue = 0)
{
    cat.VNumGroup = {0};
    cat.VGroupDis = {1};
    cat.VNumFunc = {0, 1};
    cat.LGroupName = QStringList{"F00 Test"};
    cat.LFuncCodeName = QStringList{entry};
    cat.VParaAttribute = {attribute};
    cat.VOrgValue = {orgValue};
    cat.TotalFunc = cat.CalGroupBaseIndex();
}

} // namespace

void TstValueForms::init()
{
    m_dir = new TestDir;
}

void TstValueForms::cleanup()
{
    delete m_dir;
}

void TstValueForms::formatValue_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<quint32>("attribute");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("text");

    const QString max = QStringLiteral("Max frequency");
    // decimals(2) is 4, a code of 2, so 5000 reads as 50.00 with both places kept.
    QTest::newRow("two decimals") << max << decimals(2) << 5000.0 << "DEC_VALUE" << "50.00";
    QTest::newRow("signed, no decimals") << max << decimals(0) << -12.0 << "DEC_VALUE" << "-12";
    QTest::newRow("signed, one decimal") << max << decimals(1) << -12.0 << "DEC_VALUE" << "-1.2";
    QTest::newRow("below one") << max << decimals(3) << -1.0 << "DEC_VALUE" << "-0.001";
    QTest::newRow("zero keeps its places") << max << decimals(1) << 0.0 << "DEC_VALUE" << "0.0";
    // The largest 32-bit raw value still prints in full: with three places 4294967295 splits as
    // 4294967.295.
    QTest::newRow("unsigned default") << max << decimals(3) << 4294967295.0 << "DEC_VALUE" << "4294967.295";
    // 1.005 has no exact double: dividing first would print 1.004.
    QTest::newRow("exact digits") << max << decimals(3) << 1005.0 << "DEC_VALUE" << "1.005";
    // Rounding happens on the raw value before the point is placed: 12.5 becomes 13, which with
    // one place reads 1.3.
    QTest::newRow("halves away from zero") << max << decimals(1) << 12.5 << "DEC_VALUE" << "1.3";
    QTest::newRow("negative half") << max << decimals(0) << -2.5 << "DEC_VALUE" << "-3";
    // -0.4 rounds to 0 and prints without a sign.
    QTest::newRow("no minus zero") << max << decimals(0) << -0.4 << "DEC_VALUE" << "0";
    // decimals(5) is 10, a code of 5; codes 4 to 7 place no point, so 1234 stays 1234.
    QTest::newRow("codes 4 to 7 unscaled") << max << decimals(5) << 1234.0 << "DEC_VALUE" << "1234";
    QTest::newRow("no attribute unscaled") << max << Catalogue::NoAttribute << 77.0 << "DEC_VALUE" << "77";
    // The attribute is 4 | 64 = 68; only bits 1 to 3 count, so the code stays 2 and 123 reads
    // 1.23.
    QTest::newRow("unit bits ignored") << max << (decimals(2) | (1u << 6)) << 123.0 << "DEC_VALUE" << "1.23";

    const QString run = QStringLiteral("Run mode</DEC/><0:Stop;1:Run;>");
    // A /DEC/ entry looks the value up as a key in its block, so 1 finds the item 1:Run.
    QTest::newRow("DEC item") << run << 0u << 1.0 << "DEC" << "1:Run";
    QTest::newRow("DEC first item") << run << 0u << 0.0 << "DEC" << "0:Stop";
    QTest::newRow("DEC no item") << run << 0u << 2.0 << "DEC" << "No define. Data is 2";
    // The value is truncated, not rounded, before the lookup: 2.9 looks for key 2, which is
    // absent, and the fallback prints 2.
    QTest::newRow("DEC truncates 2.9") << run << 0u << 2.9 << "DEC" << "No define. Data is 2";
    QTest::newRow("DEC truncates 1.9") << run << 0u << 1.9 << "DEC" << "1:Run";
    // -1 is taken as its 32-bit pattern, 4294967295, before the key is searched.
    QTest::newRow("DEC -1 is all bits") << "Sel</DEC/><0:None;4294967295:All;>" << 0u << -1.0 << "DEC" << "4294967295:All";
    QTest::newRow("DEC label blanks simplified") << "Sel</DEC/><0:A ; 1: Two  words ;>" << 0u << 1.0 << "DEC"
                                                 << "1: Two words";
    // Keys are found as plain text, first occurrence wins.
    QTest::newRow("DEC value 1 finds the tail of 11") << "Sel</DEC/><0:A;11:K;>" << 0u << 1.0 << "DEC" << "1:K";
    QTest::newRow("DEC ascending keys find their own")
        << "Sel</DEC/><0:A;1:B;2:C;3:D;4:E;5:F;6:G;7:H;8:I;9:J;10:K;11:L;>" << 0u << 11.0 << "DEC" << "11:L";
    // With both markers present the entry is read as DEC.
    QTest::newRow("DEC both markers is DEC") << "Both</BIT/></DEC/><0:A;1:B;>" << 0u << 1.0 << "DEC" << "1:B";

    const QString faults = QStringLiteral("Faults</BIT/><Off;On;><;Fault;>");
    // Each block after /BIT/ is one bit, lowest first: item 0 shows for a clear bit, item 1 for a
    // set one. 3 sets both bits, giving On and Fault, each line ended by a newline.
    QTest::newRow("BIT both set") << faults << 0u << 3.0 << "BIT" << "On\nFault\n";
    // 0 leaves both bits clear; the second block's clear text is empty and is left out, so only
    // Off shows.
    QTest::newRow("BIT clear shows only texts that exist") << faults << 0u << 0.0 << "BIT" << "Off\n";
    QTest::newRow("BIT high bit") << faults << 0u << 2.0 << "BIT" << "Off\nFault\n";
    QTest::newRow("BIT bits past the blocks ignored") << faults << 0u << -1.0 << "BIT" << "On\nFault\n";
    // With no blocks the fallback shows the value in hex: 255 prints as ff.
    QTest::newRow("BIT without blocks") << "Flags</BIT/>" << 0u << 255.0 << "BIT" << "No define. Data is ff";
    // A block of one item has no text for a set bit, so 1 gives empty text.
    QTest::newRow("BIT block of one item") << "Flags</BIT/><Only;>" << 0u << 1.0 << "BIT" << "";

    const QString mode = QStringLiteral("Mode<0:A;1:B;><0:C;>");
    // Without a marker the entry is HEX: each block takes one hex digit, lowest first. 0x01 gives
    // digit 1 to block 0 and digit 0 to block 1.
    QTest::newRow("HEX two digits") << mode << 0u << double(0x01) << "HEX" << "1:B\n0:C\n";
    // 0x21 sends digit 2 to the second block, which has no key 2, so that line falls back while
    // the first still shows 1:B.
    QTest::newRow("HEX missing key") << mode << 0u << double(0x21) << "HEX" << "1:B\nNo define. Data is 2\n";
    QTest::newRow("HEX lower-case digits") << "Code<a:Ten;b:Eleven;>" << 0u << double(0xb) << "HEX" << "b:Eleven\n";
    // Keys match lower-case hex digits only, so B is not found for 0xb.
    QTest::newRow("HEX upper-case key not found") << "Code<B:Eleven;>" << 0u << double(0xb) << "HEX"
                                                  << "No define. Data is b\n";
    QTest::newRow("HEX without blocks") << "Odd<thing" << 0u << double(0x1f) << "HEX" << "No define. Data is 1f";
    // 0x1203 splits, low digit first, into 3, 0, 2 and 1, one digit per block in order.
    QTest::newRow("HEX four digits") << "M<0:a;3:d;><0:x;><2:k;><1:z;>" << 0u << double(0x1203) << "HEX"
                                     << "3:d\n0:x\n2:k\n1:z\n";
}

// The form looked up by row and by group and index must agree before the value is formatted; the
// recorder, made first, catches any dialog raised along the way.
void TstValueForms::formatValue()
{
    QFETCH(QString, entry);
    QFETCH(quint32, attribute);
    QFETCH(double, value);
    QFETCH(QString, form);
    QFETCH(QString, text);
    Notice::Recorder notices;
    Catalogue cat;
    oneParameter(cat, entry, attribute);
    QCOMPARE(cat.GetFormTypeByRow(0), form);
    QCOMPARE(cat.GetFormType(0, 0), form);
    QCOMPARE(cat.FormatValue(0, value), text);
    QVERIFY(notices.messages().isEmpty());
}

// Formatting runs for every cell on every refresh.
void TstValueForms::decLookupLogsNothing()
{
    Catalogue cat;
    oneParameter(cat, QStringLiteral("Run mode</DEC/><0:Stop;1:Run;>"));
    // FormatDecList is called directly, so the check covers the DEC lookup alone.
    QCOMPARE(cat.FormatDecList(0, 1), QStringLiteral("1:Run"));
    QVERIFY(TestDir::logTexts().isEmpty());
}

// A box from the formatter came up for such a value on every refresh.
void TstValueForms::unbalancedBracketsAreLoggedOnceAtLoad()
{
    Notice::Recorder notices;
    Catalogue cat;
    // Row 0 counts three < (one in the marker) against two >, and row 2 one against none; row 1 is
    // balanced.
    QString file = QStringLiteral("[NumGroup]{0}\n[DisGroup]{1}\n[NumFunc]{0,3}\n[ParaAttribute]{0,0,0}\n"
                                  "[OrgValue]{0,0,0}\n[FuncCodeName]{Bad</DEC/><0:A;<1:B;>,Good,Worse<0:x;}\n"
                                  "[GroupName]{F00}\n");
    QTextStream in(&file);
    QVERIFY(cat.ParseCfgFile(in));
    // Parsing still succeeds, and all problem rows go into a single log line at load.
    QCOMPARE(TestDir::logTexts().filter("Kt Cfg Error"),
             QStringList{"Kt Cfg Error: 2 [FuncCodeName] entries with unbalanced < >: row 0 (< is 3 > is 2), "
                         "row 2 (< is 1 > is 0)"});
    // The log is cleared so the checks below show that formatting writes nothing of its own.
    TestDir::clearLog();
    // Row 0 still reads as DEC and finds 1:B despite the stray <; an absent key gives the usual
    // fallback.
    QCOMPARE(cat.FormatValue(0, 1), QStringLiteral("1:B"));
    QCOMPARE(cat.FormatValue(0, 5), QStringLiteral("No define. Data is 5"));
    QVERIFY(notices.messages().isEmpty());
    QVERIFY(TestDir::logTexts().isEmpty());
}

void TstValueForms::rowsOutsideTheCatalogue()
{
    Catalogue cat;
    oneParameter(cat, QStringLiteral("Speed"), decimals(1));
    // Rows below 0 or past the one parameter, and group and index pairs outside it, all give Err.
    QCOMPARE(cat.GetFormTypeByRow(-1), QStringLiteral("Err"));
    QCOMPARE(cat.GetFormTypeByRow(1), QStringLiteral("Err"));
    QCOMPARE(cat.GetFormType(0, 1), QStringLiteral("Err"));
    QCOMPARE(cat.GetFormType(9, 0), QStringLiteral("Err"));
    // FormatValue returns an empty string for rows with no attribute.
    QCOMPARE(cat.FormatValue(1, 10), QString());
    QCOMPARE(cat.FormatValue(-1, 10), QString());
    // An attribute without an entry still scales, like DEC_VALUE.
    cat.VParaAttribute.append(decimals(2));
    QCOMPARE(cat.FormatValue(1, 1234), QStringLiteral("12.34"));
    QCOMPARE(cat.FormatDecList(1, 3), QStringLiteral("No define. Data is 3"));
    QCOMPARE(cat.FormatBitList(1, 3), QStringLiteral("No define. Data is 3"));
    // A HEX lookup on a row without an entry falls back with the value in hex, ab.
    QCOMPARE(cat.FormatHexList(7, 0xab), QStringLiteral("No define. Data is ab"));
}

void TstValueForms::optionList_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("block");
    QTest::addColumn<QStringList>("items");

    const QString run = QStringLiteral("Run mode</DEC/><0:Stop;1:Run;>");
    // For DEC and BIT entries the marker counts as block 0, so options start at block 1.
    QTest::newRow("DEC block 0 is the marker") << run << 0 << QStringList{};
    QTest::newRow("DEC options in block 1") << run << 1 << QStringList{"0:Stop", "1:Run"};
    QTest::newRow("past the last block") << run << 2 << QStringList{};
    QTest::newRow("negative block") << run << -1 << QStringList{};
    // Block 2 is the second <...> after /BIT/; its empty first item is kept as an empty string.
    QTest::newRow("BIT second bit") << "Faults</BIT/><Off;On;><;Fault;>" << 2 << QStringList{"", "Fault"};
    // An entry without a marker has no marker block, so block 0 is already the first <...>.
    QTest::newRow("HEX digits from block 0") << "Mode<0:A;1:B;><0:C;>" << 0 << QStringList{"0:A", "1:B"};
    QTest::newRow("HEX second digit") << "Mode<0:A;1:B;><0:C;>" << 1 << QStringList{"0:C"};
    // Items are split at ; with no trimming, unlike DEC display, which simplifies blanks.
    QTest::newRow("blanks next to ; kept") << "Mode<0:A ; 1:B;>" << 0 << QStringList{"0:A ", " 1:B"};
    // A block without ; yields no items, and an entry without < has no blocks.
    QTest::newRow("no ; no items") << "Odd<thing" << 0 << QStringList{};
    QTest::newRow("no block at all") << "Speed" << 0 << QStringList{};
}

void TstValueForms::optionList()
{
    QFETCH(QString, entry);
    QFETCH(int, block);
    QFETCH(QStringList, items);
    Catalogue cat;
    oneParameter(cat, entry);
    // The same entry asked for under index 1, which the catalogue does not hold, yields an empty
    // list.
    QCOMPARE(cat.GetOptionList(0, 0, block), items);
    QCOMPARE(cat.GetOptionList(0, 1, block), QStringList());
}

QTEST_GUILESS_MAIN(TstValueForms)
#include "tst_valueforms.moc"
