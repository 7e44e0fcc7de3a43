// The table download window: its table, reading TableData.txt, the values it
// hands to the drive, downloads against the simulated drive with their
// reports, and the round trip through the user's text editor.

#include "cdowntable.h"
#include "demodrive.h"
#include "comdis.h"
#include "modbuspeer.h"
#include "notice.h"
#include "testdir.h"

#include <QSignalSpy>
#include <QEventLoop>
#include <QRegularExpression>
#include <QHeaderView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <memory>

namespace {

// GoodX and GoodY times ten are the values the "demo file" download row expects the drive to hold.
// Every item is a whole number of tenths.
const QString GoodX = QStringLiteral("0, 0.5, 1, 1.5, 2, 3, 4, 5, 6, 8, 10, 12");
const QString GoodY = QStringLiteral("0, 0.6, 1.2, 1.8, 2.3, 3.3, 4.3, 5.2, 6, 7.6, 9.1, 10.5");
// DefaultX and DefaultY are what the window shows when no usable TableData.txt was read. Times ten
// they are the "default table" download values 0 2 4 ... and 0 4 8 ....
const QString DefaultX = QStringLiteral("0, 0.2, 0.4, 0.6, 0.8, 1, 1.2, 1.4, 1.6, 1.8, 2, 2.2");
const QString DefaultY = QStringLiteral("0, 0.4, 0.8, 1.2, 1.6, 2, 2.4, 2.8, 3.2, 3.6, 4, 4.4");

// The separator is exactly ", ", as in the constants above.
QStringList items(const QString &list)
{
    return list.split(QStringLiteral(", "));
}

// QVERIFY in a void helper records the failure and returns only from the helper, so the calling
// test goes on.
void writeFile(const QString &name, const QByteArray &content)
{
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

QByteArray tableFile(const QString &x, const QString &y)
{
    // Both sections are written with their blocks in braces, X before Y.
    return QStringLiteral("[XData]\n{ %1 }\n[YData]\n{ %2 }\n").arg(x, y).toUtf8();
}

// An executable shell script standing in for the user's editor.
void writeScript(const QString &path, const QByteArray &body)
{
    writeFile(path, "#!/bin/sh\n" + body);
    // The script is made readable, writable and executable for its owner only.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// Sets environment variables for one scope and restores them afterwards.
class EnvGuard
{
public:
    // Only the value from before the first change is remembered, so a set after an unset still
    // restores the original.
    void set(const char *name, const QByteArray &value)
    {
        remember(name);
        qputenv(name, value);
    }
    void unset(const char *name)
    {
        remember(name);
        qunsetenv(name);
    }
    // Variables that were absent before are removed again; the others get their old value back.
    ~EnvGuard()
    {
        for (const Saved &s : m_saved) {
            if (s.wasSet)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }

private:
    struct Saved {
        // The pointer is kept as given, so the name must outlive the guard; the callers pass
        // string literals.
        const char *name;
        bool wasSet;
        QByteArray value;
    };
    void remember(const char *name)
    {
        for (const Saved &s : m_saved)
            if (qstrcmp(s.name, name) == 0)
                return;
        // qEnvironmentVariableIsSet tells an unset variable from one set to empty, which qgetenv
        // alone cannot.
        m_saved.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    }
    QList<Saved> m_saved;
};

} // namespace

class TstDownTable : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void initialTableWithoutFile();
    void windowLayout();
    void loadTableFile_data();
    void loadTableFile();
    void loadButtonReadsAgain();
    void conversion_data();
    void conversion();
    void downloadToDrive_data();
    void downloadToDrive();
    void downloadFailures_data();
    void downloadFailures();
    void errorFrameDoesNotSpoilNextDownload();
    void valueBeyond32BitsIsRefused();
    void badCellsAreRefused();
    void boxDuringDownloadIsNotRepeated();
    void editorRoundTrip();
    void editorProblems_data();
    void editorProblems();
    void editorWaitKeepsEventsRunning();

private:
    QStringList column(int c) const;
    QString notices() const;
    // Presses Download Data and waits until the state is idle again.
    bool download();
    // "Data Cfg" is pressable again: the editor it started has ended.
    bool waitEditorEnded();

    // Presses "Load Data Cfg" and waits for the end of its load; true when
    // it ended in time, the file's table taken or not as `taken` says.
    bool loadDataCfg(bool taken);

    // m_dis is the link the window sends through. m_window is declared last, so it is destroyed
    // first, and cleanup also resets it explicitly.
    ComDis m_dis;
    SeriesCatalogue m_series;
    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<Notice::Recorder> m_notices;
    std::unique_ptr<CDownTable> m_window;
};

void TstDownTable::init()
{
    m_dir.reset(new TestDir);
    m_notices.reset(new Notice::Recorder);
}

void TstDownTable::cleanup()
{
    // The window goes first, before the recorder and the test directory are dropped.
    m_window.reset();
    m_notices.reset();
    m_dir.reset();
}

QStringList TstDownTable::column(int c) const
{
    QStringList texts;
    // Texts of column c from top to bottom; every row is expected to have an item.
    for (int row = 0; row < m_window->table()->rowCount(); ++row)
        texts.append(m_window->table()->item(row, c)->text());
    return texts;
}

// "kind|title|text" of each message, one per line, for readable failures.
QString TstDownTable::notices() const
{
    QStringList lines;
    for (const Notice::Message &m : m_notices->messages())
        lines.append(QStringLiteral("%1|%2|%3").arg(int(m.kind)).arg(m.title, m.text));
    return lines.join(QLatin1Char('\n'));
}

bool TstDownTable::waitEditorEnded()
{
    // The button is disabled while an editor runs, so its return to enabled marks the editor's
    // end. The wait is up to 20 s.
    return QTest::qWaitFor([this] { return m_window->toolButton(QStringLiteral("PbDataCfg"))->isEnabled(); }, 20000);
}

bool TstDownTable::loadDataCfg(bool taken)
{
    // The spy is made before the click, so a load that ends during the click is not missed. The
    // wait only happens if nothing has come yet. Exactly one emission must arrive, and its flag
    // must match taken.
    QSignalSpy loaded(m_window.get(), &CDownTable::tableLoaded);
    m_window->toolButton(QStringLiteral("PbLoadDataCfg"))->click();
    if (loaded.isEmpty() && !loaded.wait(10000))
        return false;
    return loaded.size() == 1 && loaded.first().first().toBool() == taken;
}

bool TstDownTable::download()
{
    m_window->toolButton(QStringLiteral("PbDownLoad"))->click();
    // Success needs the window back in DownIdle within 20 s and no request left pending in the
    // ComDis, so a request left behind counts as a failure.
    return QTest::qWaitFor([this] { return m_window->downState() == CDownTable::DownIdle; }, 20000)
           && m_dis.pendingRequests() == 0;
}

void TstDownTable::initialTableWithoutFile()
{
    // The fresh test directory holds no TableData.txt here.
    m_window.reset(new CDownTable(m_dis));
    QCOMPARE(column(CDownTable::ColId), QString("0 1 2 3 4 5 6 7 8 9 10 11").split(' '));
    QCOMPARE(column(CDownTable::ColX), items(DefaultX));
    QCOMPARE(column(CDownTable::ColY), items(DefaultY));

    // One box for the missing file, not one for each section as well.
    QCOMPARE(notices(), QString::number(int(Notice::Kind::Information)) + "|NO|Can not find TableData.txt!\n"
                            + QDir::toNativeSeparators(m_dir->file("TableData.txt")) + " does not exist.");
    QCOMPARE(m_notices->parentedCount(), 1);
    QCOMPARE(m_window->downState(), int(CDownTable::DownIdle));
    QCOMPARE(m_dis.pendingRequests(), 0);
    // The last log line from construction is this text, trailing space included.
    QCOMPARE(TestDir::logTexts().last(), QStringLiteral("Init Down Table "));
}

void TstDownTable::windowLayout()
{
    writeFile("TableData.txt", tableFile(GoodX, GoodY));
    m_window.reset(new CDownTable(m_dis));
    QVERIFY(m_notices->messages().isEmpty());
    // Both sizes are fixed, and building the window does not show it.
    QCOMPARE(m_window->size(), QSize(553, 480));
    QCOMPARE(m_window->baseSize(), QSize(800, 600));
    QVERIFY(m_window->isHidden());

    QTableWidget *t = m_window->table();
    QCOMPARE(t->rowCount(), 12);
    QCOMPARE(t->columnCount(), 3);
    const QStringList headers{"ID", "X_Data(A)", "Y_Data(A)"};
    const int widths[] = {50, 100, 100};
    for (int c = 0; c < 3; ++c) {
        QCOMPARE(t->horizontalHeaderItem(c)->text(), headers.at(c));
        QCOMPARE(t->columnWidth(c), widths[c]);
    }
    QVERIFY(t->verticalHeader()->isHidden());
    QCOMPARE(t->verticalHeader()->defaultSectionSize(), 20);
    QCOMPARE(t->rowHeight(5), 20);
    QCOMPARE(t->verticalScrollMode(), QAbstractItemView::ScrollPerItem);
    QCOMPARE(t->horizontalScrollMode(), QAbstractItemView::ScrollPerItem);
    // Every column, ID included, can be edited.
    for (int c = 0; c < 3; ++c)
        QVERIFY(t->item(3, c)->flags() & Qt::ItemIsEditable);
    for (int c : {1, 2})
        QCOMPARE(Qt::Alignment(t->item(7, c)->textAlignment()), Qt::AlignRight | Qt::AlignVCenter);

    auto *box = m_window->findChild<QToolBar *>(QStringLiteral("ToolBox"));
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("ToolBox"));
    QCOMPARE(m_window->toolBarArea(box), Qt::RightToolBarArea);
    const QStringList names{"PbDownLoad", "PbDataCfg", "PbLoadDataCfg"};
    const QStringList texts{"Download Data", "Data Cfg", "Load Data Cfg"};
    for (int k = 0; k < 3; ++k) {
        QToolButton *b = m_window->toolButton(names.at(k));
        QVERIFY2(b, qPrintable(names.at(k)));
        QCOMPARE(b->text(), texts.at(k));
        QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        QVERIFY(b->isEnabled());
    }
}

void TstDownTable::loadTableFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<QStringList>("messages"); // "title|text"

    QTest::newRow("both sections") << tableFile(GoodX, GoodY) << GoodX << GoodY << QStringList{};
    // Sections may come in either order, blocks may span lines, a line starting with ";" sits
    // between them, and items need no blanks after the commas.
    QTest::newRow("Y first, blocks over lines")
        << QByteArray("[YData]\n{ 0, 0.6, 1.2, 1.8,\n 2.3, 3.3, 4.3, 5.2,\n 6, 7.6, 9.1, 10.5 }\n"
                      "; the X points\n[XData]\n{\n0,0.5,1,1.5,2,3,4,5,6,8,10,12\n}\n")
        << GoodX << GoodY << QStringList{};
    // A table is taken whole or not at all: the old X beside a new Y could be
    // downloaded as if it were one table.
    const QString kept = "\nTableData.txt is not taken; the table stays as it was.";
    // Each faulty file leaves the defaults in place and gives a single message that ends with
    // kept.
    QTest::newRow("X has 11 items")
        << tableFile("0, 0.5, 1, 1.5, 2, 3, 4, 5, 6, 8, 10", GoodY) << DefaultX << DefaultY
        << QStringList{"NO|[XData] has 11 items, not 12.\nCan not find XData Or XData size error!" + kept};
    QTest::newRow("Y has 13 items")
        << tableFile(GoodX, GoodY + ", 11") << DefaultX << DefaultY
        << QStringList{"NO|[YData] has 13 items, not 12.\nCan not find YData Or YData size error!" + kept};
    QTest::newRow("no Y section") << QByteArray("[XData]\n{ " + GoodX.toUtf8() + " }\n") << DefaultX << DefaultY
                                  << QStringList{"NO|[YData] Item is not find!\nCan not find YData Or YData size error!"
                                                 + kept};
    QTest::newRow("X block not closed")
        << QByteArray("[YData]\n{ " + GoodY.toUtf8() + " }\n[XData]\n{ 1, 2, 3\n") << DefaultX << DefaultY
        << QStringList{"NO|[XData]} is not find!\nCan not find XData Or XData size error!" + kept};
    // Items are counted from 1: "x" is the fourth item of Y.
    QTest::newRow("an item that is not a number")
        << tableFile(GoodX, "0, 0.6, 1.2, x, 2.3, 3.3, 4.3, 5.2, 6, 7.6, 9.1, 10.5") << DefaultX << DefaultY
        << QStringList{"NO|[YData] item 4 \"x\" is not a number." + kept};
    // 0.05 is refused by the 0.1 step rule, and with it the whole table.
    QTest::newRow("an item finer than 0.1") << tableFile("0.05, 0.5, 1, 1.5, 2, 3, 4, 5, 6, 8, 10, 12", GoodY)
                                            << DefaultX << DefaultY
                                            << QStringList{"NO|[XData] item 1 \"0.05\" has a step finer than 0.1." + kept};
    // An empty file reports both sections missing in one box, X before Y.
    QTest::newRow("empty file") << QByteArray() << DefaultX << DefaultY
                                << QStringList{"NO|[XData] Item is not find!\nCan not find XData Or XData size error!\n"
                                               "[YData] Item is not find!\nCan not find YData Or YData size error!"
                                               + kept};
}

void TstDownTable::loadTableFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(QStringList, messages);
    writeFile("TableData.txt", content);
    m_window.reset(new CDownTable(m_dis));
    QCOMPARE(column(CDownTable::ColX), items(x));
    QCOMPARE(column(CDownTable::ColY), items(y));
    QCOMPARE(column(CDownTable::ColId).join(' '), QStringLiteral("0 1 2 3 4 5 6 7 8 9 10 11"));
    QStringList got;
    // Every message must be an Information box, and they are compared as title|text.
    for (const Notice::Message &m : m_notices->messages()) {
        QCOMPARE(m.kind, Notice::Kind::Information);
        got.append(m.title + '|' + m.text);
    }
    QCOMPARE(got, messages);
}

// "Load Data Cfg" reads the file again; a faulty file keeps what is shown,
// edits in the table included, and the ID column is never touched.
void TstDownTable::loadButtonReadsAgain()
{
    writeFile("TableData.txt", tableFile(DefaultX, DefaultY));
    m_window.reset(new CDownTable(m_dis));
    QVERIFY(m_notices->messages().isEmpty());
    // Edits made before the reload: X in row 2 and the ID cell of the same row.
    m_window->table()->item(2, CDownTable::ColX)->setText("7.5");
    m_window->table()->item(2, CDownTable::ColId)->setText("edited");

    // This Y has two items, so the file is refused and the edits stay.
    writeFile("TableData.txt", tableFile(GoodX, "1, 2"));
    QVERIFY(loadDataCfg(false));
    QStringList x = items(DefaultX);
    x[2] = "7.5";
    QStringList y = items(DefaultY);
    QCOMPARE(column(CDownTable::ColX), x);
    QCOMPARE(column(CDownTable::ColY), y);
    QCOMPARE(m_window->table()->item(2, CDownTable::ColId)->text(), QStringLiteral("edited"));
    QCOMPARE(m_notices->messages().size(), 1);
    QVERIFY(m_notices->messages().at(0).text.contains("Can not find YData Or YData size error!"));

    // The file is parsed in the background: the button is disabled and the
    // table shows what it showed until the parse has ended; a press that
    // gets through anyway starts nothing.
    m_notices->clear();
    writeFile("TableData.txt", tableFile(GoodX, GoodY));
    QSignalSpy loaded(m_window.get(), &CDownTable::tableLoaded);
    QToolButton *load = m_window->toolButton("PbLoadDataCfg");
    load->click();
    QVERIFY(!load->isEnabled());
    QCOMPARE(column(CDownTable::ColX), x);
    // Calling the slot directly gets past the disabled button. The checks after it show that no
    // second parse starts: one signal within 10 s and none in the next 200 ms.
    m_window->on_PbLoadDataCfg_clicked();
    QVERIFY(loaded.wait(10000));
    QVERIFY(!loaded.wait(200));
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(loaded.first().first().toBool(), true);
    QCOMPARE(column(CDownTable::ColX), items(GoodX));
    QCOMPARE(column(CDownTable::ColY), items(GoodY));
    QVERIFY(m_notices->messages().isEmpty());
    QVERIFY(load->isEnabled());
    // A taken file is logged with its full path and the number of pairs, 12.
    QVERIFY(TestDir::logTexts().contains("Loaded " + QDir::toNativeSeparators(m_dir->file("TableData.txt"))
                                         + ": 12 X/Y pairs"));

    QVERIFY(QFile::remove("TableData.txt"));
    // Each cell edit is logged with its row, its column letter and its new text. With the file
    // removed, the reload is refused and this edit stays.
    m_window->table()->item(4, CDownTable::ColY)->setText("9");
    QVERIFY(TestDir::logTexts().contains("Table row 4 Y edited: 9"));
    QVERIFY(loadDataCfg(false));
    y = items(GoodY);
    y[4] = "9";
    QCOMPARE(column(CDownTable::ColX), items(GoodX));
    QCOMPARE(column(CDownTable::ColY), y);
    QCOMPARE(m_notices->messages().size(), 1);
    QVERIFY(m_notices->messages().at(0).text.startsWith("Can not find TableData.txt!\n"));
}

void TstDownTable::conversion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("value"); // in units of 0.1
    QTest::addColumn<QString>("why");

    // Values are counted in tenths: "0.2" gives 2 and "-1.1" gives -11. A nonzero digit below the
    // tenths is refused, not rounded, so "0.29" fails.
    QTest::newRow("0.2") << "0.2" << true << 2 << "";
    QTest::newRow("0.29 is finer than 0.1") << "0.29" << false << 0 << "has a step finer than 0.1";
    QTest::newRow("0.3") << "0.3" << true << 3 << "";
    QTest::newRow("1.15 is finer than 0.1") << "1.15" << false << 0 << "has a step finer than 0.1";
    QTest::newRow("-1") << "-1" << true << -10 << "";
    QTest::newRow("-0.5") << "-0.5" << true << -5 << "";
    QTest::newRow("-0.1") << "-0.1" << true << -1 << "";
    QTest::newRow("-1.1") << "-1.1" << true << -11 << "";
    QTest::newRow("-0.01 is finer than 0.1") << "-0.01" << false << 0 << "has a step finer than 0.1";
    QTest::newRow("trailing zeros") << "1.50" << true << 15 << "";
    QTest::newRow("no digit before the point") << ".7" << true << 7 << "";
    QTest::newRow("no digit after the point") << "7." << true << 70 << "";
    QTest::newRow("plus sign") << "+2.5" << true << 25 << "";
    // Values beyond 16 bits are taken while they fit a qint32: "3276.8" gives 32768. The ends are
    // "214748364.7", giving 2^31-1, and "-214748364.8", giving -2^31.
    QTest::newRow("3276.8 beyond 16 bits") << "3276.8" << true << 32768 << "";
    QTest::newRow("blanks around") << " 1.5 " << true << 15 << "";
    // Exponents are allowed as long as the result is whole tenths: "1e3" gives 10000, "25e-1"
    // gives 25, and "5e-2", which is 0.05, is refused.
    QTest::newRow("exponent") << "1e3" << true << 10000 << "";
    QTest::newRow("negative exponent") << "25e-1" << true << 25 << "";
    QTest::newRow("exponent finer than 0.1") << "5e-2" << false << 0 << "has a step finer than 0.1";
    QTest::newRow("not a number") << "abc" << false << 0 << "is not a number";
    // A decimal comma, trailing text, inf and nan all count as not a number.
    QTest::newRow("comma decimal") << "1,5" << false << 0 << "is not a number";
    QTest::newRow("empty") << "" << false << 0 << "is not a number";
    QTest::newRow("a point only") << "." << false << 0 << "is not a number";
    QTest::newRow("number and text") << "1.5A" << false << 0 << "is not a number";
    QTest::newRow("largest that fits") << "214748364.7" << true << 2147483647 << "";
    QTest::newRow("most negative that fits") << "-214748364.8" << true << int(-2147483647 - 1) << "";
    QTest::newRow("beyond 32 bits") << "214748364.8" << false << 0 << "is beyond the drive's 32-bit range";
    QTest::newRow("beyond 32 bits, negative") << "-214748364.9" << false << 0 << "is beyond the drive's 32-bit range";
    QTest::newRow("far beyond") << "1e39" << false << 0 << "is beyond the drive's 32-bit range";
    QTest::newRow("infinity") << "inf" << false << 0 << "is not a number";
    QTest::newRow("nan") << "nan" << false << 0 << "is not a number";
}

void TstDownTable::conversion()
{
    QFETCH(QString, text);
    QFETCH(bool, taken);
    QFETCH(int, value);
    QFETCH(QString, why);
    // out starts at 12345, which shows a refused text leaves it untouched; said stays empty on
    // success.
    qint32 out = 12345;
    QString said;
    QCOMPARE(CDownTable::ToDriveValue(text, &out, &said), taken);
    QCOMPARE(out, taken ? value : 12345);
    QCOMPARE(said, why);
}

void TstDownTable::downloadToDrive_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: none
    QTest::addColumn<QStringList>("edits"); // "row,column,text"
    QTest::addColumn<QString>("values");  // what the drive holds afterwards, X then Y

    // With no file, the defaults times ten are what the drive holds.
    QTest::newRow("default table") << QByteArray() << QStringList{}
                                   << "0 2 4 6 8 10 12 14 16 18 20 22 0 4 8 12 16 20 24 28 32 36 40 44";
    QTest::newRow("demo file") << QByteArray("demo") << QStringList{}
                               << "0 5 10 15 20 30 40 50 60 80 100 120 0 6 12 18 23 33 43 52 60 76 91 105";
    // An edit is row,column,text, with column 1 for X and 2 for Y: "2,2,3276.8" puts 32768 in Y
    // row 2, "11,2,-1.9" puts -19 in the last Y, and "9,2,+.3" gives 3.
    QTest::newRow("negatives, fractions and the range's ends")
        << tableFile(DefaultX, DefaultY)
        << QStringList{"0,1,-1", "1,1,-0.5", "2,1,-0.1", "3,1,1.1", "4,1,-214748364.8", "5,1,214748364.7",
                       "2,2,3276.8", "11,2,-1.9", "10,2,1e2", "9,2,+.3"}
        << "-10 -5 -1 11 -2147483648 2147483647 12 14 16 18 20 22 0 4 32768 12 16 20 24 28 32 3 1000 -19";
}

// The drive receives the 24 values, read back from it past the window; the
// window says so, and a second press while the first runs changes nothing.
void TstDownTable::downloadToDrive()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, edits);
    QFETCH(QString, values);

    DemoDrive demo(m_dis, m_series);
    if (file == "demo")
        QVERIFY(QFile::copy(KT_DEMO_DIR "/TableData.txt", "TableData.txt"));
    else if (!file.isEmpty())
        writeFile("TableData.txt", file);
    QVERIFY(demo.connect());
    m_notices->clear();
    m_window.reset(new CDownTable(m_dis));
    m_notices->clear(); // a missing file's reports are another test's matter
    for (const QString &edit : edits) {
        const QStringList e = edit.split(',');
        m_window->table()->item(e[0].toInt(), e[1].toInt())->setText(e[2]);
    }
    TestDir::clearLog();

    m_window->toolButton("PbDownLoad")->click();
    // The first click queues exactly one request and moves the window to DownWait. The second
    // click, made while it waits, must add nothing, and the single "table X:" line from the drive
    // confirms that.
    QCOMPARE(m_window->downState(), int(CDownTable::DownWait));
    QCOMPARE(m_dis.pendingRequests(), 1);
    m_window->toolButton("PbDownLoad")->click();
    QVERIFY(download());

    // The simulated drive prints "table X:" each time it takes a table, so the count is the number
    // of downloads.
    QVERIFY2(demo.drive->waitForOutput("table X:", 5000), qPrintable(demo.drive->output()));
    QCOMPARE(demo.drive->output().count("table X:"), 1);
    QCOMPARE(notices(), QString::number(int(Notice::Kind::Information)) + "|OK|Download OK");
    QCOMPARE(m_notices->parentedCount(), 1);

    QStringList held;
    // 24 values from 0x8F00, the address the demo catalogue's [TableAddr] gives (the notable row
    // relies on that text): 12 X then 12 Y.
    for (qint32 v : readDriveValues("ttySIM0", 0x8F00, 24))
        held << QString::number(v);
    QCOMPARE(held.join(' '), values);

    // One line for the outcome, with what the drive took.
    const QStringList log = TestDir::logTexts().filter(QStringLiteral("Table download"));
    const QStringList v = values.split(' ');
    // One log line carries all 24 values, split into an X half and a Y half, with no "data is"
    // line for each value.
    QCOMPARE(log, QStringList{QStringLiteral("Table download OK, the drive took X: %1 Y: %2")
                                  .arg(QStringList(v.mid(0, 12)).join(' '), QStringList(v.mid(12)).join(' '))});
    QVERIFY(TestDir::logTexts().filter(QStringLiteral("data is")).isEmpty());
}

// Cells the drive cannot take are all named, and nothing is sent.
void TstDownTable::badCellsAreRefused()
{
    DemoDrive demo(m_dis, m_series);
    QVERIFY(demo.connect());
    m_window.reset(new CDownTable(m_dis));
    m_notices->clear();
    m_window->table()->item(3, CDownTable::ColY)->setText("abc");
    m_window->table()->item(5, CDownTable::ColX)->setText("0.25");
    TestDir::clearLog();

    QVERIFY(download());
    QCOMPARE(m_notices->messages().size(), 1);
    const Notice::Message m = m_notices->messages().at(0);
    QCOMPARE(m.kind, Notice::Kind::Critical);
    // Every bad cell is named in row order, and a single "Nothing was sent." ends the text.
    QCOMPARE(m.text, QStringLiteral("Row 3: Y value \"abc\" is not a number.\n"
                                    "Row 5: X value \"0.25\" has a step finer than 0.1. Nothing was sent."));
    // The 300 ms give a table sent by mistake time to show at the drive before the check.
    QTest::qWait(300);
    QVERIFY(!demo.drive->output().contains("table X:"));
    // The drive's table is as it was before.
    QCOMPARE(readDriveValues("ttySIM0", 0x8F00, 24), QVector<qint32>(24, 0));
}

void TstDownTable::downloadFailures_data()
{
    // A setup with ':' is passed to the simulated drive after --fault. "notable" removes
    // [TableAddr] from the catalogue copy, and "can" switches the link to CAN.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("logged"); // a line the run log must hold

    // The box keeps its text and says the link's cause beneath it.
    QTest::newRow("no answer") << "drop:1" << "ERROR" << "Connect fail\nno answer from station 5 after 3 tries"
                               << "Table download failed: the drive did not answer (no answer from station 5 after 3 tries)";
    QTest::newRow("error frame") << "exception:1" << "ERROR" << "Response Error"
                                 << "Table download failed: the drive refused it, device failure (04)";
    QTest::newRow("no table address") << "notable" << "Error"
                                      << QStringLiteral("通讯协议错误\nthe series catalogue gives no [TableAddr]")
                                      << "Table download failed: the series catalogue gives no [TableAddr]";
    QTest::newRow("CAN, not Modbus") << "can" << "Error"
                                     << QStringLiteral("通讯协议错误\nthe table goes to the drive over Modbus-RTU only")
                                     << "Table download failed: the table goes to the drive over Modbus-RTU only";
}

void TstDownTable::downloadFailures()
{
    QFETCH(QString, setup);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, logged);

    DemoDrive demo(m_dis, m_series);
    QVERIFY(demo.loadCatalogue());
    // KT100.cfg is edited after loadCatalogue has put it in the directory and before the window is
    // built.
    if (setup == "notable") {
        QFile f("KT100.cfg");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray cfg = f.readAll();
        f.close();
        QVERIFY(cfg.contains("[TableAddr]\n{0x8F00}"));
        writeFile("KT100.cfg", cfg.replace("[TableAddr]\n{0x8F00}", ""));
    }
    QVERIFY(demo.connect(setup.contains(':') ? QStringList{"--fault", setup} : QStringList{}));
    if (setup == "can")
        m_dis.OpenCan(); // no adapter library here: the serial worker only stops
    m_window.reset(new CDownTable(m_dis));
    m_notices->clear();
    TestDir::clearLog();

    QVERIFY(download());
    QCOMPARE(notices(), QString::number(int(Notice::Kind::Critical)) + '|' + title + '|' + text);
    const QStringList log = TestDir::logTexts();
    QVERIFY2(log.contains(logged), qPrintable(log.join('\n')));
    // One line for the outcome, none per row.
    QCOMPARE(log.filter(QStringLiteral("Table download")).size(), 1);
    QVERIFY(!demo.drive->output().contains("table X:"));
    // No request is left pending after any of these failures.
    QCOMPARE(m_dis.pendingRequests(), 0);
}

// The worker never clears an error frame itself: one left standing would fail
// the next, answered, download too.
void TstDownTable::errorFrameDoesNotSpoilNextDownload()
{
    DemoDrive demo(m_dis, m_series);
    QVERIFY(demo.connect({"--fault", "exception:2"}));
    m_window.reset(new CDownTable(m_dis));
    m_notices->clear();

    QStringList results;
    // With exception:2 the second download gets the error frame. The results OK, Response Error,
    // OK show that the frame was cleared before the third.
    for (int k = 0; k < 3; ++k) {
        QVERIFY(download());
        QCOMPARE(m_notices->messages().size(), k + 1);
        results.append(m_notices->messages().last().text);
    }
    QCOMPARE(results, QStringList({"Download OK", "Response Error", "Download OK"}));
    // Only the two downloads that went well reached the drive's table.
    QCOMPARE(demo.drive->output().count("table X:"), 2);
}

// Sent as it is, such a cell would reach the drive as an arbitrary value.
void TstDownTable::valueBeyond32BitsIsRefused()
{
    DemoDrive demo(m_dis, m_series);
    QVERIFY(demo.connect());
    m_window.reset(new CDownTable(m_dis));
    m_notices->clear();
    // 3e9 is 30,000,000,000 in tenths, far past 2147483647.
    m_window->table()->item(3, CDownTable::ColY)->setText("3e9");
    TestDir::clearLog();

    QVERIFY(download());
    QCOMPARE(m_notices->messages().size(), 1);
    const Notice::Message m = m_notices->messages().at(0);
    QCOMPARE(m.kind, Notice::Kind::Critical);
    QCOMPARE(m.title, QStringLiteral("Error"));
    QCOMPARE(m.text, QStringLiteral("Row 3: Y value \"3e9\" is beyond the drive's 32-bit range. Nothing was sent."));
    QCOMPARE(TestDir::logTexts().filter("Table download refused, nothing sent: Row 3").size(), 1);
    QTest::qWait(300);
    QVERIFY(!demo.drive->output().contains("table X:"));

    // Put right, the table goes.
    m_window->table()->item(3, CDownTable::ColY)->setText("3");
    QVERIFY(download());
    // "3" becomes 30 in Y row 3, so the first five Y values printed by the drive read 0 4 8 30 16.
    QVERIFY(demo.drive->waitForOutput("Y: 0 4 8 30 16", 5000));
}

// A real box runs an event loop of its own while it is open: the refused
// request is neither repeated nor reported again meanwhile.
void TstDownTable::boxDuringDownloadIsNotRepeated()
{
    // The recorder is dropped, so the presenter set below is the one that receives every message.
    m_notices.reset();
    writeFile("TableData.txt", tableFile(DefaultX, DefaultY));
    QStringList shown;
    // Each box spins its own event loop for 200 ms, as a modal box would. The previous presenter
    // is saved and put back after the wait.
    const Notice::Presenter previous = Notice::setPresenter([&shown](QWidget *, const Notice::Message &m) {
        shown.append(m.text);
        QEventLoop loop;
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
        return int(Notice::Ok);
    });
    // Not Modbus: every request is refused at once.  (No adapter library
    // here: opening it fails with a box of its own.)
    m_dis.OpenCan();
    // OpenCan's own box is dropped, so only the window's boxes count.
    shown.clear();
    m_window.reset(new CDownTable(m_dis));
    m_window->toolButton("PbDownLoad")->click();
    // 400 ms is room for two 200 ms boxes, so a repeated request would show up here.
    QTest::qWait(400);
    Notice::setPresenter(previous);
    QCOMPARE(shown, QStringList{QStringLiteral("通讯协议错误\nthe table goes to the drive over Modbus-RTU only")});
    // The request was made once.
    QCOMPARE(TestDir::logTexts().filter(QStringLiteral("Table download failed")).size(), 1);
    QCOMPARE(m_window->downState(), int(CDownTable::DownIdle));
    QCOMPARE(m_dis.pendingRequests(), 0);
}

// The editor gets the table file as one argument of its own after the
// arguments of the variable; the table changes only on "Load Data Cfg".
void TstDownTable::editorRoundTrip()
{
    writeFile("TableData.txt", tableFile(DefaultX, DefaultY));
    m_window.reset(new CDownTable(m_dis));
    // Blanks in both the directory and the script name show whether the path reaches the editor as
    // one argument.
    QVERIFY(QDir().mkdir("my editor"));
    const QString script = m_dir->file("my editor/edit it.sh");
    // The script writes each argument on a line of its own to args.txt, and writes the good table
    // into its second argument, the table file.
    writeScript(script, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\n"
                        "printf '[XData]\\n{ " + GoodX.toUtf8() + " }\\n[YData]\\n{ " + GoodY.toUtf8()
                            + " }\\n' > \"$2\"\n");
    EnvGuard env;
    env.unset("VISUAL");
    // Quoted the way QProcess::splitCommand reads it: double quotes.
    env.set("EDITOR", ('"' + script + "\" --block").toUtf8());

    m_window->toolButton("PbDataCfg")->click();
    QVERIFY(waitEditorEnded());
    QVERIFY2(m_notices->messages().isEmpty(), qPrintable(notices()));
    QFile args("args.txt");
    QVERIFY(args.open(QIODevice::ReadOnly));
    // The editor gets the --block from EDITOR first and then the table file's full path.
    QCOMPARE(QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts),
             QStringList({"--block", m_dir->file("TableData.txt")}));
    QVERIFY(m_window->toolButton("PbDataCfg")->isEnabled());
    // The file the editor changed does not show until Load Data Cfg is pressed.
    QCOMPARE(column(CDownTable::ColX), items(DefaultX));

    QVERIFY(loadDataCfg(true));
    QCOMPARE(column(CDownTable::ColX), items(GoodX));
    QCOMPARE(column(CDownTable::ColY), items(GoodY));
    QVERIFY(m_notices->messages().isEmpty());
}

void TstDownTable::editorProblems_data()
{
    QTest::addColumn<QString>("visual"); // "-": unset; "@name ...": the script "name", then the rest
    QTest::addColumn<QString>("editor");
    QTest::addColumn<bool>("emptyPath");
    QTest::addColumn<int>("kind"); // -1: no message
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("ran"); // the scripts that ran

    const int critical = int(Notice::Kind::Critical);
    const int warning = int(Notice::Kind::Warning);
    // VISUAL wins over EDITOR, and an empty VISUAL counts as unset.
    QTest::newRow("VISUAL before EDITOR") << "@a" << "@b" << false << -1 << "" << "a";
    QTest::newRow("empty VISUAL is not set") << "" << "@b" << false << -1 << "" << "b";
    // An exit code of 3 or a killed editor gives a Warning; an editor that cannot be started gives
    // a Critical box.
    QTest::newRow("editor fails") << "-" << "@fail" << false << warning << "ended with exit code 3" << "fail";
    QTest::newRow("editor crashes") << "-" << "@crash" << false << warning << "ended abnormally" << "crash";
    QTest::newRow("editor missing") << "-" << "/no/such/editor" << false << critical
                                    << "Can not start the editor \"/no/such/editor\" (from EDITOR)" << "";
    // The ";" and the words after it reach script a as arguments and are not run, so no "hacked"
    // file appears.
    QTest::newRow("no shell between the words") << "@a ; touch hacked" << "-" << false << -1 << "" << "a";
    // PATH points at a directory that was never made, so no fallback editor can be found there.
    QTest::newRow("nothing set, nothing on PATH") << "-" << "-" << true << critical
                                                  << "No text editor found: VISUAL and EDITOR are not set" << "";
}

void TstDownTable::editorProblems()
{
    QFETCH(QString, visual);
    QFETCH(QString, editor);
    QFETCH(bool, emptyPath);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, ran);

    writeFile("TableData.txt", tableFile(DefaultX, DefaultY));
    m_window.reset(new CDownTable(m_dis));
    for (const char *name : {"a", "b"})
        writeScript(m_dir->file(name), QByteArray("printf ") + name + " >> ran.txt\n");
    writeScript(m_dir->file("fail"), "printf fail >> ran.txt\nexit 3\n");
    writeScript(m_dir->file("crash"), "printf crash >> ran.txt\nkill -KILL $$\n");

    EnvGuard env;
    // "@name rest" becomes the script's full path followed by " rest", so "@a ; touch hacked"
    // becomes the path of a followed by " ; touch hacked". "-" unsets the variable, and any other
    // value is used as it is.
    const auto apply = [&env, this](const char *name, const QString &value) {
        if (value == "-")
            env.unset(name);
        else
            env.set(name, (value.startsWith('@') ? m_dir->file(value.mid(1).section(' ', 0, 0)) + value.mid(1).section(' ', 1).prepend(value.contains(' ') ? " " : "")
                                                 : value)
                              .toUtf8());
    };
    apply("VISUAL", visual);
    apply("EDITOR", editor);
    if (emptyPath)
        env.set("PATH", m_dir->file("empty").toUtf8());

    m_window->toolButton("PbDataCfg")->click();
    QVERIFY(waitEditorEnded());
    if (kind < 0) {
        QVERIFY2(m_notices->messages().isEmpty(), qPrintable(notices()));
    } else {
        QCOMPARE(m_notices->messages().size(), 1);
        QCOMPARE(int(m_notices->messages().at(0).kind), kind);
        QCOMPARE(m_notices->messages().at(0).title, QStringLiteral("Error"));
        QVERIFY2(m_notices->messages().at(0).text.contains(text), qPrintable(notices()));
        // A Critical box also tells the user to set VISUAL or EDITOR.
        if (kind == int(Notice::Kind::Critical))
            QVERIFY(m_notices->messages().at(0).text.contains("Set the environment variable VISUAL or EDITOR"));
    }
    QFile log("ran.txt");
    // A missing ran.txt compares as empty: nothing ran.
    QCOMPARE(log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString(), ran);
    QVERIFY(!QFile::exists("hacked"));
    // Whatever happened, the table is unchanged and the button is back.
    QCOMPARE(column(CDownTable::ColX), items(DefaultX));
    QVERIFY(m_window->toolButton("PbDataCfg")->isEnabled());
}

// While the editor is open, timers run and the windows repaint, but "Data Cfg"
// cannot start a second editor.
void TstDownTable::editorWaitKeepsEventsRunning()
{
    writeFile("TableData.txt", tableFile(DefaultX, DefaultY));
    m_window.reset(new CDownTable(m_dis));
    const QString script = m_dir->file("slow");
    // sleep 1 keeps the editor running for about a second, and the timer at 300 ms falls inside
    // that time.
    writeScript(script, "printf x >> runs.txt\nsleep 1\n");
    EnvGuard env;
    env.unset("VISUAL");
    env.set("EDITOR", script.toUtf8());

    bool sawDisabled = false;
    bool ticked = false;
    // The timer firing at all shows that events run during the wait. It must see the button
    // disabled, and its direct slot call must start no second editor, which a runs.txt holding a
    // single x confirms.
    QTimer::singleShot(300, this, [&] {
        ticked = true;
        sawDisabled = !m_window->toolButton("PbDataCfg")->isEnabled();
        m_window->on_PbDataCfg_clicked(); // returns at once: one editor at a time
    });
    QElapsedTimer clock;
    clock.start();
    m_window->toolButton("PbDataCfg")->click();
    QVERIFY(waitEditorEnded());
    QVERIFY(clock.elapsed() >= 900); // the button came back once the editor ended
    QVERIFY(ticked);
    QVERIFY(sawDisabled);
    QFile runs("runs.txt");
    QVERIFY(runs.open(QIODevice::ReadOnly));
    QCOMPARE(runs.readAll(), QByteArray("x"));
    QVERIFY(m_window->toolButton("PbDataCfg")->isEnabled());
    QVERIFY(m_notices->messages().isEmpty());
}

QTEST_MAIN(TstDownTable)
#include "tst_downtable.moc"
