// The parameter window's reports on a small catalogue: what the parameters
// and data reports hold, how saving fails, and reading either report back.
//
// Catalogue: no group 0; group 3 shown with a scaled value (Hz), a choice, a
// per-bit and a per-digit parameter; group 5 not shown in the tree; group 7
// with 101 parameters, more than a two-digit code can show.  Series REP.

#include "comdis.h"
#include "seriescatalogue.h"
#include "mdipara.h"
#include "paracompare.h"
#include "parafile.h"
#include "notice.h"
#include "testdir.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QDir>
#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

// The catalogue REP is written once for the whole run, and each test gets a fresh window showing
// group 3 from init(); m_asked keeps every file question the window asks, in order.
class TstParaReports : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void saveWritesReport_data();
    void saveWritesReport();
    void cancelledSaveWritesNothing_data();
    void cancelledSaveWritesNothing();
    void existingFileKeptOnCancel();
    void unwritableFileIsReported_data();
    void unwritableFileIsReported();
    void reportsWaitForRunningSequence();
    void openReadsEitherReportBack_data();
    void openReadsEitherReportBack();
    void displayTextsReadBack_data();
    void displayTextsReadBack();
    void compareMarksDifferentMissingAndAdded();
    void openRefusesWhatItCannotRead_data();
    void openRefusesWhatItCannotRead();

private:
    // Answers every file question with `name` and remembers the question.
    void answerFileName(const QString &name);
    static QString readAll(const QString &fileName);
    static void writeFile(const QString &fileName, const QByteArray &content);
    // The value in the window's store at the catalogue row of group:index, e.g. value(3, 1) is
    // F03:01.
    qint32 value(int group, int index) const { return m_window->store().value(m_series.catalogue().GetParaRow(group, index)); }
    // As if read from the drive.
    void setValues(qint32 f0300, qint32 f0301, qint32 f0302, qint32 f0303, qint32 f0500);
    // Files and directories the tests made, the run log aside.
    QStringList madeHere() const
    {
        // Directories are listed as well as files, so those the unwritable-file tests make are
        // found and removed by cleanup; the catalogue and the run log stay for later tests.
        QStringList names = QDir(m_dir->path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral("REP.cfg"));
        names.removeAll(QStringLiteral("SysRecord.txt"));
        return names;
    }
    // The code in the table's first row; "03:00" shows that group 3 is still the one displayed.
    QString shownCode() const { return m_window->table()->item(0, MDIPara::ColCode)->text(); }

    ComDis m_dis;
    SeriesCatalogue m_series;
    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<Notice::Recorder> m_notices;
    std::unique_ptr<MDIPara> m_window;
    // first is true for a save question and false for open or compare; second is the file name the
    // window proposed.
    QList<QPair<bool, QString>> m_asked;
};

// Empty content stands for "no file".
void TstParaReports::writeFile(const QString &fileName, const QByteArray &content)
{
    // No file is created, so a data row with empty content tests a file that does not exist.
    if (content.isEmpty())
        return;
    QFile file(fileName);
    // QVERIFY in a void helper records the failure and returns from the helper only.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QString TstParaReports::readAll(const QString &fileName)
{
    QFile file(fileName);
    // A distinct text, so a missing file never compares equal to an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromLocal8Bit(file.readAll());
}

void TstParaReports::initTestCase()
{
    m_dir.reset(new TestDir);
    m_notices.reset(new Notice::Recorder);
    QStringList bigNames;
    QStringList zeros;
    // Group 7 gets 101 names and 101 zero entries; index 100 needs three digits in its code.
    for (int i = 0; i < 101; ++i) {
        bigNames << QStringLiteral("Big %1").arg(i);
        zeros << QStringLiteral("0");
    }
    const QByteArray big0 = zeros.join(',').toLatin1();
    // DisGroup shows groups 3 and 7 and hides group 5; the texts in angle brackets give F03:01 a
    // choice list, F03:02 off/on texts per bit and F03:03 a choice list per digit.
    writeFile("REP.cfg", "[NumGroup]\n{3,5,7}\n[DisGroup]\n{1,0,1}\n[NumFunc]\n{2,4,1,101}\n"
                         "[ParaAttribute]\n{0x44,0,0,0,0," + big0 + "}\n"
                         "[OrgValue]\n{5000,1,2,16,1," + big0 + "}\n"
                         "[FuncCodeName]\n{Max frequency,\nRun mode</DEC/><0:Stop;1:Run;>,\n"
                         "Fault mask</BIT/><Off;On;><Clear;Trip;>,\n"
                         "Start mode<0:Direct;1:Brake;><0:Linear;1:S-curve;>,\nComm address,\n" +
                         bigNames.join(",\n").toLatin1() +
                         "\n}\n[GroupName]\n{F03 Settings,\nF05 Hidden,\nF07 Large}\n");
    // The series is loaded at once from REP.cfg; the checks that follow confirm the parse,
    // including that F03:03 reads as HEX and the hidden group keeps its name.
    QVERIFY(m_series.loadNow(QStringLiteral("REP")));
    const Catalogue &cat = m_series.catalogue();
    QCOMPARE(cat.GetGroupFuncNum(7), 101);
    QCOMPARE(cat.GetFormType(3, 3), QStringLiteral("HEX"));
    QCOMPARE(cat.GetParaName(5, 0), QStringLiteral("Comm address"));
    QCOMPARE(m_notices->messages().size(), 0);
}

void TstParaReports::cleanupTestCase()
{
    m_notices.reset();
    m_dir.reset();
}

// The old recorder is destroyed before the new one is built: reset(new ...) alone would construct
// the new recorder while the old one still lived.
void TstParaReports::init()
{
    // Answers OK unless a test wants another answer.
    m_notices.reset();
    m_notices.reset(new Notice::Recorder);
    m_asked.clear();
    m_window.reset(new MDIPara(m_dis, m_series));
    m_window->InitUI();
    m_window->ShowGroupPara(3);
    // The default asker fails any test that asks for a file name unexpectedly, and answers with an
    // empty name, as if cancelled.
    m_window->setFileNameAsker([this](bool save, const QString &proposed) {
        m_asked.append({save, proposed});
        QTest::qFail("no file name was expected", __FILE__, __LINE__);
        return QString();
    });
}

void TstParaReports::cleanup()
{
    // The window goes first; a directory cannot be removed by QFile::remove and falls through to
    // removeRecursively.
    m_window.reset();
    for (const QString &name : madeHere())
        QVERIFY(QFile::remove(name) || QDir(name).removeRecursively());
}

void TstParaReports::answerFileName(const QString &name)
{
    // name is captured by value, so every later question in the test gets the same answer.
    m_window->setFileNameAsker([this, name](bool save, const QString &proposed) {
        m_asked.append({save, proposed});
        return name;
    });
}

void TstParaReports::setValues(qint32 f0300, qint32 f0301, qint32 f0302, qint32 f0303, qint32 f0500)
{
    // Origin Drive makes these values count as read from the drive, so none of them waits for a
    // download.
    const QPair<int, qint32> values[] = {{0, f0300}, {1, f0301}, {2, f0302}, {3, f0303}};
    for (const auto &v : values)
        m_window->store().set(m_series.catalogue().GetParaRow(3, v.first), v.second, ParaStore::Origin::Drive);
    m_window->store().set(m_series.catalogue().GetParaRow(5, 0), f0500, ParaStore::Origin::Drive);
}

void TstParaReports::saveWritesReport_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QByteArray>("oldContent"); // empty: no file before
    QTest::addColumn<QString>("expected");      // everything after the date line

    // Each line holds code and name, the default's display, the current value's display and the
    // unit: F03:00's default 5000 shows as 50.00 and the value -1 as -0.01 Hz. Per-bit and
    // per-digit values take one line per bit or digit, e.g. the default 16 of F03:03 is 0x10,
    // digit 0 is 0:Direct and digit 1 is 1:S-curve.
    const QString para = "MDI Para as below \n"
                         "F03:00.Max frequency  50.00     -0.01,Hz \n"
                         "F03:01.Run mode  1:Run     0:Stop,  \n"
                         "F03:02.Fault mask  Off\nTrip\n     On\nClear\n,  \n"
                         "F03:03.Start mode  0:Direct\n1:S-curve\n     1:Brake\n0:Linear\n,  \n"
                         "F05:00.Comm address  1     7,  \n"
                         "Parameters in this file: 5\n";
    // The data layout carries only raw signed values, so -1 stays -1.
    const QString data = "MDI Data as below \n"
                         "F03:00.Max frequency  -1\n"
                         "F03:01.Run mode  0\n"
                         "F03:02.Fault mask  1\n"
                         "F03:03.Start mode  1\n"
                         "F05:00.Comm address  7\n"
                         "Parameters in this file: 5\n";
    QByteArray longer;
    for (int i = 0; i < 50; ++i)
        longer += "old report text that must not survive\n";

    // An existing file is replaced only when the user says yes.
    QTest::newRow("parameters, new file") << "PbSavetoFile" << "_para.txt" << QByteArray() << para;
    QTest::newRow("data, new file") << "PbSavetoData" << "_data.txt" << QByteArray() << data;
    QTest::newRow("parameters over a longer file") << "PbSavetoFile" << "_para.txt" << longer << para;
    QTest::newRow("data over a longer file") << "PbSavetoData" << "_data.txt" << longer << data;
}

void TstParaReports::saveWritesReport()
{
    QFETCH(QString, button);
    QFETCH(QString, proposed);
    QFETCH(QByteArray, oldContent);
    QFETCH(QString, expected);
    // The spaces in the name check that the path reaches the file unsplit.
    const QString name = m_dir->file("report with spaces.txt");
    writeFile(name, oldContent);
    setValues(-1, 0, 1, 1, 7);
    answerFileName(name);
    m_notices.reset();
    // This recorder answers Yes, which accepts the replace question when the file exists.
    m_notices.reset(new Notice::Recorder(Notice::Yes));

    // One second of margin on each side, since the proposed name carries minutes and the stamp
    // whole seconds.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    m_window->toolButton(button)->click();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(m_asked.at(0).first, true);
    // Series, date and time of the save, layout.
    const QString offered = m_asked.at(0).second;
    // The proposed name is series, date, time to the minute, then the layout suffix, e.g. REP_
    // followed by yyyy-MM-dd_HHmm and "_para.txt".
    QVERIFY2(QRegularExpression("^REP_\\d{4}-\\d\\d-\\d\\d_\\d{4}" + proposed + "$").match(offered).hasMatch(),
             qPrintable(offered));
    // mid(4, 15) skips "REP_" and takes "yyyy-MM-dd_HHmm"; comparing the strings works because
    // every field has a fixed width and the most significant comes first.
    QVERIFY(offered.mid(4, 15) >= before.toString("yyyy-MM-dd_HHmm") && offered.mid(4, 15) <= after.toString("yyyy-MM-dd_HHmm"));
    const QString content = readAll(name);
    const int firstBreak = content.indexOf('\n');
    // The date, then where the values came from: no link was opened here.
    const QStringList first = content.left(firstBreak).split("; ");
    // No link was opened in this test, so after the date the first line names only the series and
    // the hidden group 05.
    QCOMPARE(first.mid(1), QStringList({"series REP", "groups not shown 05"}));
    const QDateTime stamp = QDateTime::fromString(first.first(), Qt::TextDate);
    QVERIFY2(stamp.isValid(), qPrintable(content.left(firstBreak)));
    // The text stamp has no milliseconds, so before is cut to its whole second before comparing.
    QVERIFY(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after);
    QCOMPARE(content.mid(firstBreak + 1), expected);

    QList<Notice::Message> messages = m_notices->messages();
    // With an old file the replace question comes first; it is removed so the remaining checks are
    // the same for both cases.
    if (!oldContent.isEmpty()) {
        QCOMPARE(messages.at(0).kind, Notice::Kind::Question);
        QCOMPARE(messages.at(0).text, name + QStringLiteral(" already exists.\nReplace it?"));
        messages.removeFirst();
    }
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).kind, Notice::Kind::Information);
    QCOMPARE(messages.at(0).title, QStringLiteral("Yes"));
    QCOMPARE(messages.at(0).text, QStringLiteral("Save all para to ") + name);
    QCOMPARE(messages.at(0).buttons, int(Notice::Ok));
    // The count is 1 exactly when the replace question was asked.
    QCOMPARE(m_notices->parentedCount(), oldContent.isEmpty() ? 0 : 1);
    // Saving does not change what the window shows.
    QCOMPARE(shownCode(), QStringLiteral("03:00"));
    // Group 3 has four parameters, so the displayed table still has four rows.
    QCOMPARE(m_window->table()->rowCount(), 4);
    QCOMPARE(m_window->shownGroup(), 3);
}

void TstParaReports::cancelledSaveWritesNothing_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("parameters") << "PbSavetoFile";
    QTest::newRow("data") << "PbSavetoData";
    QTest::newRow("open") << "PbOpenFile";
    QTest::newRow("compare") << "PbCompare";
}

void TstParaReports::cancelledSaveWritesNothing()
{
    QFETCH(QString, button);
    setValues(1, 1, 1, 1, 1);
    // An empty answer cancels the dialog; save buttons ask with true, open and compare with false.
    answerFileName(QString());
    m_window->toolButton(button)->click();
    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(m_asked.at(0).first, button.startsWith("PbSaveto"));
    QCOMPARE(madeHere(), QStringList());
    QCOMPARE(m_notices->messages().size(), 0);
    QCOMPARE(shownCode(), QStringLiteral("03:00"));
    QCOMPARE(value(3, 0), 1);
}

void TstParaReports::existingFileKeptOnCancel()
{
    const QString name = m_dir->file("backup.txt");
    writeFile(name, "an earlier backup\n");
    setValues(1, 1, 1, 1, 1);
    answerFileName(name);
    m_notices.reset();
    // This recorder answers Cancel to the replace question, so the earlier backup must stay byte
    // for byte.
    m_notices.reset(new Notice::Recorder(Notice::Cancel));
    m_window->toolButton("PbSavetoData")->click();
    QCOMPARE(m_notices->messages().size(), 1);
    QCOMPARE(m_notices->messages().at(0).kind, Notice::Kind::Question);
    QCOMPARE(readAll(name), QStringLiteral("an earlier backup\n"));
}

void TstParaReports::unwritableFileIsReported_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::newRow("parameters to a directory") << "PbSavetoFile" << "InvPara.txt";
    QTest::newRow("data to a directory") << "PbSavetoData" << "InvData.txt";
    QTest::newRow("data into a missing directory") << "PbSavetoData" << "missing/InvData.txt";
}

void TstParaReports::unwritableFileIsReported()
{
    QFETCH(QString, button);
    QFETCH(QString, name);
    // Both names exist as directories, so saving to them fails; the third row's "missing"
    // directory is never made.
    QVERIFY(QDir(m_dir->path()).mkdir("InvPara.txt"));
    QVERIFY(QDir(m_dir->path()).mkdir("InvData.txt"));
    answerFileName(name);
    m_window->toolButton(button)->click();

    const QList<Notice::Message> messages = m_notices->messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).kind, Notice::Kind::Information);
    QCOMPARE(messages.at(0).title, QStringLiteral("NO"));
    // The file and the cause are named.
    QVERIFY2(messages.at(0).text.startsWith(QStringLiteral("Can not save %1:\n").arg(name)), qPrintable(messages.at(0).text));
    // The text must run on past the prefix, so some cause follows the file name.
    QVERIFY(messages.at(0).text.size() > QStringLiteral("Can not save %1:\n").arg(name).size());
    QCOMPARE(m_notices->parentedCount(), 0);
    QVERIFY(QFileInfo(name).isDir() || !QFileInfo::exists(name));
    QCOMPARE(QDir("InvData.txt").entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    // Nothing else was left behind in the working directory.
    QCOMPARE(madeHere(), QStringList({"InvData.txt", "InvPara.txt"}));
}

void TstParaReports::reportsWaitForRunningSequence()
{
    // An upload that has started; its first tick never runs here, and the
    // window goes before the event loop could run one.
    m_window->toolButton("pbReadAll")->click();
    // The click starts the upload at once, so the state is already CommUpload before any event is
    // processed.
    QCOMPARE(m_window->commState(), int(MDIPara::CommUpload));
    for (const char *button : {"PbSavetoFile", "PbSavetoData", "PbOpenFile", "PbCompare"}) {
        m_notices->clear();
        m_window->toolButton(button)->click();
        QCOMPARE(m_notices->messages().size(), 1);
        QCOMPARE(m_notices->messages().at(0).title, QStringLiteral("NO"));
        QCOMPARE(m_notices->messages().at(0).text, QStringLiteral("Wait until the upload or download ends!"));
    }
    // No report button got as far as asking for a file name while the upload ran.
    QCOMPARE(m_asked.size(), 0);
    QCOMPARE(shownCode(), QStringLiteral("03:00"));
    m_window.reset();
}

void TstParaReports::openReadsEitherReportBack_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("parameters report") << "PbSavetoFile";
    QTest::newRow("data report") << "PbSavetoData";
}

void TstParaReports::openReadsEitherReportBack()
{
    QFETCH(QString, button);
    const QString name = m_dir->file("saved.txt");
    // 0x01 for F03:03 sets digit 0 to 1:Brake and digit 1 to 0:Linear.
    setValues(-1, 0, 1, 0x01, 7);
    // F03:00 was never read: saved without a value, and so not loaded.
    m_window->store().set(m_series.catalogue().GetParaRow(3, 0), 0, ParaStore::Origin::NeverRead);
    answerFileName(name);
    m_window->toolButton(button)->click();
    QCOMPARE(m_notices->messages().size(), 1);

    // Every row is overwritten with 5, so a loaded value stands out from one left unloaded.
    setValues(5, 5, 5, 5, 5);
    m_notices->clear();
    m_window->toolButton("PbOpenFile")->click();
    QCOMPARE(m_asked.size(), 2);
    QCOMPARE(m_asked.at(1).first, false);
    // F03:00 was saved without a value, so opening leaves it at 5.
    QCOMPARE(value(3, 0), 5);
    QCOMPARE(value(3, 1), 0);
    QCOMPARE(value(3, 2), 1);
    QCOMPARE(value(3, 3), 0x01);
    // The group the window does not show is kept in the file, never taken.
    QCOMPARE(value(5, 0), 5);
    const QList<Notice::Message> messages = m_notices->messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).title, QStringLiteral("Yes"));
    // Three rows are taken, F03:01 to F03:03; F05:00 is in the file but counted as not taken.
    QCOMPARE(messages.at(0).text,
             QStringLiteral("Load 3 para from ") + name + "\n\n1 value(s) of groups not shown were not taken");
    // Loaded values wait for a download, marked as such.
    const ParaStore &store = m_window->store();
    QCOMPARE(store.origin(m_series.catalogue().GetParaRow(3, 1)), ParaStore::Origin::File);
    QCOMPARE(store.origin(m_series.catalogue().GetParaRow(3, 0)), ParaStore::Origin::Drive);
    // The three rows taken from the file have origin File and so wait for a download.
    QCOMPARE(store.unwrittenCount(), 3);
    QVERIFY(m_window->table()->item(1, MDIPara::ColMemory)->font().bold());
    QVERIFY(!m_window->table()->item(0, MDIPara::ColMemory)->font().bold());
    QCOMPARE(m_window->table()->item(1, MDIPara::ColMemory)->text(), QStringLiteral("0:Stop"));
    // A per-digit display has one line per digit, each ending in a newline.
    QCOMPARE(m_window->table()->item(3, MDIPara::ColMemory)->text(), QStringLiteral("1:Brake\n0:Linear\n"));
}

// Every display form read back from the text the table shows; texts no raw
// value produces are refused.
void TstParaReports::displayTextsReadBack_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint32>("raw");

    // 5000 shows as "50.00"; exactly two decimals are required, so "50.0" is refused.
    QTest::newRow("scaled") << 0 << "50.00" << true << 5000;
    QTest::newRow("scaled negative") << 0 << "-0.01" << true << -1;
    QTest::newRow("scaled, wrong decimals") << 0 << "50.0" << false << 0;
    QTest::newRow("scaled, not a number") << 0 << "fast" << false << 0;
    QTest::newRow("choice") << 1 << "1:Run" << true << 1;
    // A choice value without an item shows as "No define. Data is 9", and that text reads back as
    // raw 9.
    QTest::newRow("choice without an item") << 1 << "No define. Data is 9" << true << 9;
    QTest::newRow("choice with another label") << 1 << "1:Jog" << false << 0;
    // Bit 0 on is "On" (1) and bit 1 on is "Trip" (2), so both texts give 3; one line per bit is
    // required.
    QTest::newRow("bits, both texts") << 2 << "On\nTrip\n" << true << 3;
    QTest::newRow("bits, none set") << 2 << "Off\nClear\n" << true << 0;
    QTest::newRow("bits, a line missing") << 2 << "On\n" << false << 0;
    // Digit 0 reads 1:Brake and digit 1 reads 1:S-curve, giving 0x11; a digit without an item,
    // here "f", gives 0xf1.
    QTest::newRow("digits") << 3 << "1:Brake\n1:S-curve\n" << true << 0x11;
    QTest::newRow("digit without an item") << 3 << "1:Brake\nNo define. Data is f\n" << true << 0xf1;
    QTest::newRow("digits, unknown key") << 3 << "x:Brake\n0:Linear\n" << false << 0;
}

void TstParaReports::displayTextsReadBack()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint32, raw);
    qint32 got = 0;
    // ParseDisplay's result says whether the text was accepted; got is compared only when it was.
    QCOMPARE(ParaFile::ParseDisplay(m_series.catalogue(), 3, index, text, &got), ok);
    if (ok)
        QCOMPARE(got, raw);
}

void TstParaReports::compareMarksDifferentMissingAndAdded()
{
    // F05:00 is left never read.
    const qint32 drive[] = {-1, 0, 1, 1};
    for (int index = 0; index < 4; ++index)
        m_window->store().set(m_series.catalogue().GetParaRow(3, index), drive[index], ParaStore::Origin::Drive);
    const QString name = m_dir->file("machine 4.txt");
    writeFile(name, "Sun Dec 13 02:50:00 2026\nMDI Data as below \n"
                    "F03:00.Max frequency  -1\n"
                    "F03:01.Run mode  1\n"
                    "F03:03.Start mode  1\n"
                    "F05:00.Comm address  9\n"
                    "F42:00.Elsewhere  3\n");
    answerFileName(name);
    m_window->toolButton("PbCompare")->click();
    ParaCompare *compare = m_window->compareWindow();
    QVERIFY(compare->isVisible());
    QCOMPARE(m_notices->messages().size(), 0);

    using State = ParaCompare::State;
    // Rows follow code order, and the file's F42:00, which the series lacks, comes last.
    const QList<QPair<QString, State>> expected = {
        {"03:00", State::Same},     {"03:01", State::Differs},   {"03:02", State::NotInFile},
        {"03:03", State::Same},     {"05:00", State::NotRead},   {"42:00", State::NotInSeries},
    };
    QTableWidget *table = compare->table();
    QCOMPARE(table->rowCount(), expected.size());
    for (int r = 0; r < expected.size(); ++r) {
        QCOMPARE(table->item(r, ParaCompare::ColCode)->text(), expected.at(r).first);
        QCOMPARE(table->item(r, ParaCompare::ColState)->text(), ParaCompare::StateText(expected.at(r).second));
        // Differences stand out; equal rows do not.
        QCOMPARE(table->item(r, ParaCompare::ColFile)->font().bold(), expected.at(r).second != State::Same);
    }
    QCOMPARE(table->item(1, ParaCompare::ColDrive)->text(), QStringLiteral("0:Stop"));
    QCOMPARE(table->item(1, ParaCompare::ColFile)->text(), QStringLiteral("1:Run"));
    QCOMPARE(table->item(1, ParaCompare::ColDefault)->text(), QStringLiteral("1:Run"));
    // The compare table joins the digits with ", " instead of the main table's separate lines.
    QCOMPARE(table->item(3, ParaCompare::ColDrive)->text(), QStringLiteral("1:Brake, 0:Linear"));
    // F05:00 was never read, so the drive column is empty.
    QCOMPARE(table->item(4, ParaCompare::ColDrive)->text(), QString());
    QCOMPARE(table->item(5, ParaCompare::ColFile)->text(), QStringLiteral("3"));

    // Only the two Same rows are hidden; NotInFile, NotRead and NotInSeries count as differences.
    compare->differencesOnly()->setChecked(true);
    QVERIFY(table->isRowHidden(0) && table->isRowHidden(3));
    for (int r : {1, 2, 4, 5})
        QVERIFY(!table->isRowHidden(r));
    compare->differencesOnly()->setChecked(false);
    QVERIFY(!table->isRowHidden(0));

    // Taken values wait for a download; nothing else changes.
    QCOMPARE(m_window->store().unwrittenCount(), 0);
    // Of the rows shown, only F03:01 differs from the file; F03:02 is not in the file and keeps
    // its value, and F05:00 belongs to the hidden group.
    compare->takeButton()->click();
    const ParaStore &store = m_window->store();
    QCOMPARE(value(3, 1), 1);
    QCOMPARE(store.origin(m_series.catalogue().GetParaRow(3, 1)), ParaStore::Origin::File);
    // Not shown in the tree: never taken to be written.
    QVERIFY(!store.known(m_series.catalogue().GetParaRow(5, 0)));
    QCOMPARE(store.origin(m_series.catalogue().GetParaRow(3, 0)), ParaStore::Origin::Drive);
    QCOMPARE(value(3, 2), 1);
    // One row, F03:01, waits for a download after taking.
    QCOMPARE(store.unwrittenCount(), 1);
    QVERIFY(m_window->table()->item(1, MDIPara::ColMemory)->font().bold());
    // The drive's column still shows what the drive gave.
    QCOMPARE(table->item(1, ParaCompare::ColDrive)->text(), QStringLiteral("0:Stop"));
    compare->hide();
}

void TstParaReports::openRefusesWhatItCannotRead_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no such file
    QTest::addColumn<int>("taken");          // -1: refused, nothing taken
    QTest::addColumn<qint32>("f0301");
    QTest::addColumn<QString>("why");        // part of the refusal, or the notes when taken

    const QByteArray data = "Sun Dec 13 02:50:00 2026\nMDI Data as below \n";
    const QByteArray para = "Sun Dec 13 02:50:00 2026\nMDI Para as below \n";
    // Each refused row leaves F03:01 at the 5 set by the test and takes nothing.
    QTest::newRow("no such file") << QByteArray() << -1 << 5 << "";
    QTest::newRow("not a report") << QByteArray("F05:00.Comm address  7\n") << -1 << 5 << "line 2";
    QTest::newRow("a line that is not a parameter line") << data + "F05:00.Comm  address  7\nrubbish\n" << -1 << 5
                                                       << "line 4";
    // 4294967295 does not fit a signed 32-bit value.
    QTest::newRow("a value beyond 32 bits") << data + "F05:00.Comm  address  4294967295\n" << -1 << 5 << "line 3";
    QTest::newRow("a group the catalogue lacks") << data + "F05:00.Comm  address  7\nF42:00.Elsewhere  3\n" << -1 << 5
                                                 << "line 4: F42:00 is not a parameter";
    // Index 5 of group 3 would be the first row of group 7.
    QTest::newRow("an index past its group") << para + "F05:00.Comm address  1     7,  \nF03:05.Past  0     777,  \n"
                                             << -1 << 5 << "line 4: F03:05 is not a parameter";
    QTest::newRow("a text the parameter cannot show")
        << para + "F05:00.Comm address  1     7,  \nF03:01.Run mode  1:Run     7:Jog,  \n" << -1 << 5 << "line 4";
    QTest::newRow("a choice the parameter lacks") << data + "F05:00.Comm address  7\nF03:01.Run mode  7\n" << -1 << 5
                                                  << "line 4: F03:01 value 7 is not one of its choices";
    QTest::newRow("a value that is not a number") << data + "F03:01.Run mode  abc\nF05:00.Comm address  7\n" << -1 << 5
                                                  << "line 3: F03:01 value \"abc\" is not a number";
    QTest::newRow("a bit the parameter lacks") << data + "F03:02.Fault mask  4\n" << -1 << 5
                                               << "line 3: F03:02 value 4 sets a bit above its 2 bit(s)";
    QTest::newRow("a digit without a choice") << data + "F03:03.Start mode  33\n" << -1 << 5
                                              << "line 3: F03:03 value 0x21 has a digit";
    // A parameters report must show a choice by its text; the "No define" form that ParseDisplay
    // accepts at row 998 is refused here.
    QTest::newRow("a choice without a text in a parameters report")
        << para + "F03:01.Run mode  1:Run     No define. Data is 9,  \n" << -1 << 5 << "not one of its choices";
    // The "(raw 1)" form is taken, so F03:01 becomes 1.
    QTest::newRow("a raw value in a parameters report") << para + "F03:01.Run mode  1:Run     (raw 1),  \n" << 1 << 1
                                                        << "";
    // Raw 9 sets bit 3, above the two bits F03:02 has.
    QTest::newRow("a raw value its bits cannot take") << para + "F03:02.Fault mask  Off\nClear\n     (raw 9),  \n"
                                                      << -1 << 5 << "line 3: F03:02 value 9 sets a bit";
    // Every refused line is named, not only the first.
    QTest::newRow("three refused lines")
        << data + "F03:01.Run mode  7\nF05:00.Comm address  7\nrubbish\nF42:00.Elsewhere  3\nF03:02.Fault mask  x\n"
        << -1 << 5 << "line 3: F03:01|line 5 is not a parameter line|line 6: F42:00|line 7: F03:02";
    // Doubled spaces inside the name are accepted, and F03:01 gets 0.
    QTest::newRow("empty lines are passed over") << data + "\nF03:01.Run  mode  0\n\n\n" << 1 << 0 << "";
    // A line with no value takes nothing, yet the load still succeeds with 0 taken.
    QTest::newRow("a line without a value") << data + "F03:01.Run mode" << 0 << 5 << "";
    QTest::newRow("a parameters line") << para + "F03:01.Run mode  1:Run     0:Stop,  \n" << 1 << 0 << "";
    // Only F05:00 is listed, and it belongs to the hidden group, so nothing is taken.
    QTest::newRow("a group not shown is not taken") << data + "F05:00.Comm address  7\n" << 0 << 5
                                                    << "1 value(s) of groups not shown were not taken";
    // A number of 33 digits is refused before it is turned into an integer.
    QTest::newRow("a scaled value of 33 digits")
        << para + "F03:00.Max frequency  50.00     123456789012345678901234567890123,Hz \n" << -1 << 5
        << "line 3: F03:00 value \"123456789012345678901234567890123\" is not one";
    QTest::newRow("a negative scaled value of 33 digits")
        << para + "F03:00.Max frequency  50.00     -123456789012345678901234567890123.00,Hz \n" << -1 << 5
        << "line 3: F03:00 value";
    QTest::newRow("a raw value of 33 digits") << data + "F03:01.Run mode  123456789012345678901234567890123\n" << -1 << 5
                                              << "line 3: F03:01 value 123456789012345678901234567890123 does not fit";
    QTest::newRow("a parameter listed twice") << data + "F03:01.Run mode  0\nF03:02.Fault mask  1\nF03:01.Run mode  1\n"
                                              << -1 << 5 << "line 5: F03:01 is listed twice (first on line 3)";

    // What the file says of itself on its first and last lines.
    const QByteArray whole = "Sun Dec 13 02:50:00 2026; series REP; station 5; link Modbus-RTU ttyUSB0 19200 8N1\n"
                             "MDI Data as below \n"
                             "F03:00.Max frequency  5000\nF03:01.Run mode  1\nF03:02.Fault mask  1\n"
                             "F03:03.Start mode  17\nF05:00.Comm address  7\n";
    // F03:00 to F03:03 are taken; F05:00 is in the hidden group.
    QTest::newRow("a whole file") << whole + "Parameters in this file: 5\n" << 4 << 1 << "";
    QTest::newRow("a whole file of another series")
        << QByteArray(whole).replace("series REP", "series KT200") + "Parameters in this file: 5\n" << -1 << 5
        << "the file holds parameters of series KT200, not of REP";
    QTest::newRow("a file cut in a number") << whole.left(whole.size() - 2) << -1 << 5
                                            << "the file is cut short: line 7 is its last";
    // Without the count line the file counts as cut short even though each line is whole.
    QTest::newRow("a file cut after a line") << whole << -1 << 5 << "the file is cut short: line 7 is its last";
    QTest::newRow("a count that does not match") << whole + "Parameters in this file: 6\n" << -1 << 5
                                                 << "its last line counts 6 parameter(s), it lists 5";
    // F03:00, F03:02 and F03:03 are missing from this file, which the load names as a note while
    // still taking F03:01.
    QTest::newRow("a parameters report, whole")
        << QByteArray("Sun Dec 13 02:50:00 2026; series REP\nMDI Para as below \n"
                      "F03:01.Run mode  1:Run     0:Stop,  \nParameters in this file: 1\n")
        << 1 << 0 << "3 parameter(s) of the shown groups are not in the file";
    // A first line without a series and a missing count line make it an older file: loaded, with
    // both notes.
    QTest::newRow("an older file") << data + "F03:01.Run mode  1\n" << 1 << 1
                                   << "an older file: its series and completeness cannot be checked|"
                                      "3 parameter(s) of the shown groups are not in the file";
}

void TstParaReports::openRefusesWhatItCannotRead()
{
    QFETCH(QByteArray, content);
    QFETCH(int, taken);
    QFETCH(qint32, f0301);
    QFETCH(QString, why);
    const QString name = m_dir->file("InvData.txt");
    writeFile(name, content);
    setValues(5, 5, 5, 5, 5);
    answerFileName(name);
    m_window->toolButton("PbOpenFile")->click();
    QCOMPARE(value(3, 1), f0301);
    // Never a value of the group not shown.
    QCOMPARE(value(5, 0), 5);
    // Nothing spilled into the group after group 3.
    QVERIFY(!m_window->store().known(m_series.catalogue().GetParaRow(7, 0)));
    // Each taken value waits for a download, so the count equals taken; a refused file adds none.
    QCOMPARE(m_window->store().unwrittenCount(), taken < 0 ? 0 : taken);

    const QList<Notice::Message> messages = m_notices->messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).title, taken < 0 ? QStringLiteral("NO") : QStringLiteral("Yes"));
    if (taken < 0) {
        QVERIFY2(messages.at(0).text.startsWith(QStringLiteral("Can not read parameters file ") + name),
                 qPrintable(messages.at(0).text));
        // Every part of why, split at '|', must appear in the refusal.
        for (const QString &part : why.split(QLatin1Char('|')))
            QVERIFY2(messages.at(0).text.contains(part), qPrintable(messages.at(0).text));
    } else {
        QVERIFY2(messages.at(0).text.startsWith(QStringLiteral("Load %1 para from ").arg(taken) + name),
                 qPrintable(messages.at(0).text));
        // SkipEmptyParts keeps an empty why from adding a check when the file is taken.
        for (const QString &part : why.split(QLatin1Char('|'), Qt::SkipEmptyParts))
            QVERIFY2(messages.at(0).text.contains(part), qPrintable(messages.at(0).text));
    }
}

QTEST_MAIN(TstParaReports)
#include "tst_parareports.moc"
