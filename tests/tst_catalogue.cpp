#include "catalogue.h"
#include "notice.h"
#include "testdir.h"

#include <QtTest>

// The catalogue's queries: positions, rows, names, units and decimals, and
// the places outside a table that every query must treat as absent.
class TstCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void groupQueries_data();
    void groupQueries();
    void paraQueries_data();
    void paraQueries();
    void indexPastItsGroupReachesTheNext();
    void displayedGroupsAndTheirLogLines();
    void groupsOf100AndAboveAreNeverListed();
    void baseIndexFromNumFunc_data();
    void baseIndexFromNumFunc();
    void shortTablesAnswerAsAbsent();
    void emptyCatalogueAnswersAsAbsent();
    void readOnlyRows_data();
    void readOnlyRows();

private:
    TestDir *m_dir = nullptr;
    Catalogue *m_cat = nullptr;
};

void TstCatalogue::init()
{
    m_dir = new TestDir;
    QFile::copy(QStringLiteral(KT_TEST_DATA "/example.cfg"), m_dir->file("example.cfg"));
    m_cat = new Catalogue;
    QVERIFY(m_cat->LoadCfgFile(QStringLiteral("example")));
    TestDir::clearLog();
}

void TstCatalogue::cleanup()
{
    delete m_cat;
    delete m_dir;
}

// example.cfg: groups 0, 1, 2 holding 10, 20 and 5 parameters.
void TstCatalogue::groupQueries_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("firstRow");

    QTest::newRow("group 0") << 0 << 0 << 10 << 0;
    QTest::newRow("group 1") << 1 << 1 << 20 << 10;
    QTest::newRow("group 2") << 2 << 2 << 5 << 30;
    QTest::newRow("group 3 is not in the file") << 3 << -1 << -1 << -1;
    QTest::newRow("negative group") << -1 << -1 << -1 << -1;
}

void TstCatalogue::groupQueries()
{
    QFETCH(int, group);
    QFETCH(int, offset);
    QFETCH(int, count);
    QFETCH(int, firstRow);
    QCOMPARE(m_cat->GetGroupOffset(group), offset);
    QCOMPARE(m_cat->GetGroupFuncNum(group), count);
    QCOMPARE(m_cat->GetParaRow(group, 0), firstRow);
    QCOMPARE(m_cat->GetTotalFunc(), 35);
}

void TstCatalogue::paraQueries_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("defaultText");

    // Attribute 0x46: unit code 1 (Hz), decimals code 3.  Its entry is HEX,
    // so the default shows as digit lines.
    QTest::newRow("name before <") << 0 << 0 << "Max frequency" << "Hz" << 3 << "0:Low\n";
    QTest::newRow("name before &, no attribute") << 0 << 1 << "Run" << "" << -1 << "4294967295";
    QTest::newRow("whole entry is the name") << 0 << 2 << "Plain name" << "A" << 2 << "12.34";
    QTest::newRow("blank before < stays") << 0 << 3 << "Accel time " << " " << 0 << "1:S curve\n";
    QTest::newRow("V, one decimal") << 2 << 0 << "Out voltage" << "V" << 1 << "220.0";
    QTest::newRow("%") << 2 << 1 << "Load" << "%" << 0 << "75";
    QTest::newRow("kWh") << 2 << 2 << "Energy" << "kWh" << 0 << "12";
    QTest::newRow("unit code 5 is a blank") << 2 << 3 << "Spare 5" << " " << 0 << "0";
    QTest::newRow("unit code 7 is a blank") << 2 << 4 << "Spare 7" << " " << 0 << "0";
    QTest::newRow("hidden group still answers") << 1 << 19 << "G1 P19" << " " << 0 << "290";
    QTest::newRow("missing group") << 7 << 0 << "" << "" << -1 << "";
    QTest::newRow("row past the catalogue") << 2 << 5 << "" << "" << -1 << "";
}

void TstCatalogue::paraQueries()
{
    QFETCH(int, group);
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, unit);
    QFETCH(int, decimals);
    QFETCH(QString, defaultText);
    QCOMPARE(m_cat->GetParaName(group, index), name);
    QCOMPARE(m_cat->GetParaUnit(group, index), unit);
    QCOMPARE(m_cat->GetParaDecimals(group, index), decimals);
    QCOMPARE(m_cat->GetOrgValueText(group, index), defaultText);
}

// The parameter window walks rows by group and index; only the name query
// checks the index against the group's count.
void TstCatalogue::indexPastItsGroupReachesTheNext()
{
    QCOMPARE(m_cat->GetParaRow(0, 12), 12);
    QCOMPARE(m_cat->GetParaName(0, 12), QString());
    QCOMPARE(m_cat->GetParaName(1, 2), QStringLiteral("G1 P2"));
    QCOMPARE(m_cat->GetOrgValueText(0, 12), QStringLiteral("120"));
    QCOMPARE(m_cat->GetParaRow(0, -1), -1);
    QCOMPARE(m_cat->GetParaName(1, -1), QString());

    // What a file or a user names is looked up strictly: past its group's
    // end a parameter is absent, not the next group's.
    QCOMPARE(m_cat->FindParaRow(0, 9), 9);
    QCOMPARE(m_cat->FindParaRow(0, 10), -1);
    QCOMPARE(m_cat->FindParaRow(0, 12), -1);
    QCOMPARE(m_cat->FindParaRow(1, 0), 10);
    QCOMPARE(m_cat->FindParaRow(2, 4), 34);
    QCOMPARE(m_cat->FindParaRow(2, 5), -1);
    QCOMPARE(m_cat->FindParaRow(0, -1), -1);
    QCOMPARE(m_cat->FindParaRow(3, 0), -1);
}

// Asked for every group on every showing of a window; echoing each answer
// into the run log buried the lines that matter there.
void TstCatalogue::displayedGroupsAndTheirLogLines()
{
    // [DisGroup] {1, 0, 2}: only exactly 1 shows a group.
    QVERIFY(m_cat->IsGroupDisplayed(0));
    QVERIFY(!m_cat->IsGroupDisplayed(1));
    QVERIFY(!m_cat->IsGroupDisplayed(2));
    QVERIFY(!m_cat->IsGroupDisplayed(3));
    QCOMPARE(m_cat->GetDisGroupNames(), QStringList{QStringLiteral("F00 Basic")});
    QVERIFY(TestDir::logTexts().isEmpty());
}

void TstCatalogue::groupsOf100AndAboveAreNeverListed()
{
    Catalogue cat;
    cat.VNumGroup = {100, 3};
    cat.VGroupDis = {1, 1};
    cat.VNumFunc = {1, 1, 1};
    cat.LGroupName = QStringList{"F100 High", "F03 Low"};
    cat.LFuncCodeName = QStringList{"a", "b"};
    cat.TotalFunc = cat.CalGroupBaseIndex();
    QCOMPARE(cat.GetGroupOffset(100), 0);
    QCOMPARE(cat.GetParaName(100, 0), QStringLiteral("a"));
    QVERIFY(cat.IsGroupDisplayed(100));
    QCOMPARE(cat.GetDisGroupNames(), QStringList{QStringLiteral("F03 Low")});
}

using U32s = QVector<quint32>;
using I32s = QVector<qint32>;

void TstCatalogue::baseIndexFromNumFunc_data()
{
    QTest::addColumn<U32s>("numFunc");
    QTest::addColumn<I32s>("bases");
    QTest::addColumn<int>("rows");

    QTest::newRow("three groups") << U32s{2, 10, 20, 5} << I32s{0, 10, 30} << 35;
    QTest::newRow("missing counts count 0") << U32s{3, 4} << I32s{0, 4, 4, 4} << 4;
    QTest::newRow("N negative: no groups") << U32s{0xFFFFFFFFu, 5} << I32s{} << 0;
    QTest::newRow("empty list") << U32s{} << I32s{} << 0;
}

void TstCatalogue::baseIndexFromNumFunc()
{
    QFETCH(U32s, numFunc);
    QFETCH(I32s, bases);
    QFETCH(int, rows);
    Catalogue cat;
    cat.VNumFunc = numFunc;
    cat.VGroupBaseIndex = {99};
    QCOMPARE(cat.CalGroupBaseIndex(), rows);
    QCOMPARE(cat.VGroupBaseIndex, bases);
}

// Tables shorter than the counts announce, an N beyond the group list and a
// base of 4294967295 must not be read past their ends.
void TstCatalogue::shortTablesAnswerAsAbsent()
{
    Catalogue cat;
    cat.VNumGroup = {0, 1};
    cat.VNumFunc = {3, 2};            // N = 3, beyond the group list; counts missing
    cat.VGroupDis = {1};              // nothing for group 1
    cat.LGroupName = QStringList{};   // no names at all
    cat.LFuncCodeName = QStringList{"a", "b"};
    cat.VParaAttribute = {0x46};      // attribute for row 0 only
    cat.VOrgValue = {};
    cat.TotalFunc = cat.CalGroupBaseIndex();

    QCOMPARE(cat.GetGroupOffset(1), 1);
    QCOMPARE(cat.GetGroupFuncNum(1), -1);
    QCOMPARE(cat.GetParaRow(1, 0), -1);   // base 2 is past the two entries
    QCOMPARE(cat.GetParaRow(0, 1), 1);
    QCOMPARE(cat.GetParaUnit(0, 1), QString());
    QCOMPARE(cat.GetParaDecimals(0, 1), -1);
    QCOMPARE(cat.GetOrgValueText(0, 0), QString());
    QVERIFY(!cat.IsGroupDisplayed(1));
    QCOMPARE(cat.GetDisGroupNames(), QStringList());
    QCOMPARE(cat.FormatValue(1, 5), QString());

    cat.VGroupBaseIndex = {-1, 0};    // a base of 4294967295
    QCOMPARE(cat.GetParaRow(0, 1), -1);
}

void TstCatalogue::emptyCatalogueAnswersAsAbsent()
{
    Notice::Recorder notices;
    const Catalogue cat;
    QCOMPARE(cat.GetTotalFunc(), 0);
    QCOMPARE(cat.GetGroupOffset(0), -1);
    QCOMPARE(cat.GetGroupFuncNum(0), -1);
    QCOMPARE(cat.GetParaRow(0, 0), -1);
    QVERIFY(!cat.IsGroupDisplayed(0));
    QCOMPARE(cat.GetDisGroupNames(), QStringList());
    QCOMPARE(cat.GetParaName(0, 0), QString());
    QCOMPARE(cat.GetParaUnit(0, 0), QString());
    QCOMPARE(cat.GetParaDecimals(0, 0), -1);
    QCOMPARE(cat.GetOptionList(0, 0, 0), QStringList());
    QCOMPARE(cat.GetOrgValueText(0, 0), QString());
    QCOMPARE(cat.GetFormType(0, 0), QStringLiteral("Err"));
    QVERIFY(notices.messages().isEmpty());
}

// "[ReadOnly]" marks groups ("gg") or single parameters ("gg:ii"); a file
// without it has none; an item that names nothing refuses the file.
void TstCatalogue::readOnlyRows_data()
{
    QTest::addColumn<QByteArray>("section"); // appended to example.cfg
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QList<int>>("rows");     // the read-only rows

    QList<int> group2;
    for (int row = 30; row < 35; ++row)
        group2 << row;
    QTest::newRow("no section") << QByteArray() << true << QList<int>();
    QTest::newRow("a group") << QByteArray("[ReadOnly]\n{02}\n") << true << group2;
    QTest::newRow("a group and a parameter") << QByteArray("[ReadOnly]\n{2, 1:03}\n") << true
                                             << (QList<int>{13} + group2);
    QTest::newRow("empty") << QByteArray("[ReadOnly]\n{}\n") << true << QList<int>();
    QTest::newRow("a group it lacks") << QByteArray("[ReadOnly]\n{3}\n") << false << QList<int>();
    QTest::newRow("an index past its group") << QByteArray("[ReadOnly]\n{00:10}\n") << false << QList<int>();
    QTest::newRow("not a code") << QByteArray("[ReadOnly]\n{U07}\n") << false << QList<int>();
}

void TstCatalogue::readOnlyRows()
{
    QFETCH(QByteArray, section);
    QFETCH(bool, accepted);
    QFETCH(QList<int>, rows);
    QFile file(QStringLiteral(KT_TEST_DATA "/example.cfg"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    Catalogue cat;
    QCOMPARE(cat.ParseCfgText(QString::fromUtf8(file.readAll() + "\n" + section)), accepted);
    if (!accepted) {
        const QString log = TestDir::logTexts().join(QLatin1Char('\n'));
        QVERIFY2(log.contains("ParseCfgFile: [ReadOnly] item"), qPrintable(log));
        return;
    }
    QCOMPARE(cat.GetTotalFunc(), 35);
    QList<int> marked;
    for (int row = -1; row <= cat.GetTotalFunc(); ++row) {
        if (cat.IsRowReadOnly(row))
            marked << row;
    }
    QCOMPARE(marked, rows);
    QCOMPARE(cat.IsParaReadOnly(2, 4), rows.contains(34));
    // An index past its group is no parameter, read-only or not.
    QVERIFY(!cat.IsParaReadOnly(1, 20));
}

QTEST_GUILESS_MAIN(TstCatalogue)
#include "tst_catalogue.moc"
