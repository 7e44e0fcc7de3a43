// The parameter window against the demo catalogue and the simulated drive:
// the group tree and table, colouring, edits and their marking, and upload
// and download through the real dispatcher.  After every download the drive's
// values are read back past the window.

#include "demodrive.h"
#include "comdis.h"
#include "seriescatalogue.h"
#include "inputpara.h"
#include "mdipara.h"
#include "paracompare.h"
#include "notice.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

class TstMdiPara : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void startsEmpty();
    void initShowsDisplayedGroupsAndFirstGroup();
    void treeClickShowsGroupOrKeepsTable_data();
    void treeClickShowsGroupOrKeepsTable();
    void cellTextSetsRowHeight_data();
    void cellTextSetsRowHeight();
    void editMarksRowUntilWritten();
    void doubleClickOpensDialogForRow();
    void toolButtonsAreEnabled();
    void uploadReadsEveryDisplayedGroup();
    // Before a download leaves a value no report takes (05:02).
    void compareLeavesReadOnlyRowsOut();
    void downloadWithNothingReadWritesNothing();
    void downloadWritesOnlyChosenRows();
    void savingKeepsTheViewAndDownloadWritesShownGroup();
    void uploadAsksBeforeReplacingEdits();
    void buttonsIgnoredWhileSequenceRuns();
    void unwrittenRowsAskBeforeTheyGo();
    void editRefusedDuringTransfer();
    void openWithoutSeriesSaysSoOnce();

private:
    QString status() const { return m_window->statusBar()->currentMessage(); }
    void edit(int group, int index, quint32 value) { m_window->getInputData(uint(group), uint(index), value); }
    int slot(int group, int index) const { return m_series.catalogue().GetParaRow(group, index); }
    bool rowMarked(int tableRow) const;
    QTableWidget *table() const { return m_window->table(); }
    int rowOfCode(const QString &code) const;

    ComDis m_dis;
    SeriesCatalogue m_series;
    std::unique_ptr<DemoDrive> m_demo;
    std::unique_ptr<Notice::Recorder> m_notices;
    std::unique_ptr<MDIPara> m_window;
};

void TstMdiPara::initTestCase()
{
    m_demo.reset(new DemoDrive(m_dis, m_series));
    QVERIFY2(m_demo->connect(), "the demo directory does not connect to drivesim");
    // The scope window sets this period at start-up in the program.
    QVERIFY(m_dis.serialWorker().SetSamplingTime(10));
}

void TstMdiPara::cleanupTestCase()
{
    m_demo.reset();
}

void TstMdiPara::init()
{
    m_notices.reset(new Notice::Recorder);
    m_window.reset(new MDIPara(m_dis, m_series));
}

void TstMdiPara::cleanup()
{
    m_window.reset();
    // No message box is expected anywhere in this window's work.
    QCOMPARE(m_notices->messages().size(), 0);
    m_notices.reset();
}

bool TstMdiPara::rowMarked(int tableRow) const
{
    const QTableWidgetItem *code = table()->item(tableRow, MDIPara::ColCode);
    const bool bold = code->font().bold() && table()->item(tableRow, MDIPara::ColMemory)->font().bold();
    const bool icon = !code->icon().isNull();
    // The marker and the bold text come and go together.
    if (bold != icon)
        qWarning("row %d: bold %d, marker %d", tableRow, bold, icon);
    return bold && icon;
}

int TstMdiPara::rowOfCode(const QString &code) const
{
    for (int row = 0; row < table()->rowCount(); ++row) {
        if (table()->item(row, MDIPara::ColCode) && table()->item(row, MDIPara::ColCode)->text() == code)
            return row;
    }
    return -1;
}

void TstMdiPara::startsEmpty()
{
    QCOMPARE(table()->rowCount(), 95);
    QCOMPARE(table()->columnCount(), 5);
    QCOMPARE(table()->horizontalHeaderItem(3)->text(), QStringLiteral("Memory"));
    // Nothing was read: no value is shown, not even 0.
    for (int row : {0, 94}) {
        QCOMPARE(table()->item(row, MDIPara::ColMemory)->text(), QString());
        QVERIFY(table()->item(row, MDIPara::ColMemory)->textAlignment() & Qt::AlignRight);
    }
    QVERIFY(m_window->progressBar()->isHidden());
    QCOMPARE(m_window->commState(), int(MDIPara::CommIdle));

    // One slot per catalogue row, none of them known.
    m_window->InitUI();
    const ParaStore &store = m_window->store();
    QCOMPARE(store.size(), m_series.catalogue().GetTotalFunc());
    for (int slot = 0; slot < store.size(); ++slot)
        QVERIFY(!store.known(slot));
    QCOMPARE(m_window->pendingLabel()->text(), QString());
}

void TstMdiPara::initShowsDisplayedGroupsAndFirstGroup()
{
    TestDir::clearLog();
    m_window->InitUI();
    QTreeWidget *tree = m_window->groupTree();
    // Group 8 of the demo catalogue is not displayed.
    QCOMPARE(tree->topLevelItemCount(), 8);
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("F00 Basic functions"));
    QCOMPARE(tree->topLevelItem(7)->text(0), QStringLiteral("U07 Monitoring"));
    QCOMPARE(tree->currentItem(), tree->topLevelItem(1));

    QCOMPARE(table()->rowCount(), m_series.catalogue().GetGroupFuncNum(1));
    QCOMPARE(table()->item(0, MDIPara::ColCode)->text(), QStringLiteral("01:00"));
    QCOMPARE(table()->item(0, MDIPara::ColName)->text(), m_series.catalogue().GetParaName(1, 0));
    QCOMPARE(table()->item(0, MDIPara::ColDefault)->text(), m_series.catalogue().GetOrgValueText(1, 0));
    QCOMPARE(table()->item(0, MDIPara::ColUnit)->text(), m_series.catalogue().GetParaUnit(1, 0));
    QCOMPARE(table()->item(0, MDIPara::ColMemory)->text(), QString());
    // A value never read is no difference from the default.
    QCOMPARE(table()->item(0, MDIPara::ColMemory)->background().color(), QColor(Qt::white));
    QVERIFY(!(table()->item(0, MDIPara::ColName)->flags() & Qt::ItemIsEditable));

    // Building the window is no event for the run log.
    QCOMPARE(TestDir::logTexts(), QStringList());
}

void TstMdiPara::treeClickShowsGroupOrKeepsTable_data()
{
    QTest::addColumn<QString>("itemText");
    QTest::addColumn<QString>("firstCode"); // empty: the table stays on group 1

    QTest::newRow("known group") << "F03 Output terminals" << "03:00";
    QTest::newRow("letters count as group 0") << "Fxy anything" << "00:00";
    QTest::newRow("group not in catalogue") << "F42 Nowhere" << "";
    QTest::newRow("text too short") << "F" << "00:00";
}

void TstMdiPara::treeClickShowsGroupOrKeepsTable()
{
    QFETCH(QString, itemText);
    QFETCH(QString, firstCode);
    m_window->InitUI();
    const int rowsBefore = table()->rowCount();
    m_window->groupTree()->addTopLevelItem(new QTreeWidgetItem(QStringList(itemText)));
    QTreeWidgetItem *item = m_window->groupTree()->topLevelItem(m_window->groupTree()->topLevelItemCount() - 1);
    emit m_window->groupTree()->itemClicked(item, 0);
    if (firstCode.isEmpty()) {
        QCOMPARE(table()->rowCount(), rowsBefore);
        QCOMPARE(table()->item(0, 0)->text(), QStringLiteral("01:00"));
    } else {
        QCOMPARE(table()->item(0, 0)->text(), firstCode);
        QCOMPARE(table()->rowCount(), m_series.catalogue().GetGroupFuncNum(firstCode.left(2).toInt()));
    }
}

void TstMdiPara::cellTextSetsRowHeight_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("leftAligned");

    QTest::newRow("single line keeps alignment") << "50.00" << 20 << false;
    QTest::newRow("two lines without final break") << "On\nFault" << 20 << true;
    QTest::newRow("three lines each ending in a break") << "a\nb\nc\n" << 60 << true;
}

void TstMdiPara::cellTextSetsRowHeight()
{
    QFETCH(QString, text);
    QFETCH(int, height);
    QFETCH(bool, leftAligned);
    m_window->SetTableItem(3, MDIPara::ColMemory, text, Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(table()->rowHeight(3), height);
    const int alignment = table()->item(3, MDIPara::ColMemory)->textAlignment();
    QCOMPARE(bool(alignment & Qt::AlignLeft), leftAligned);
    QCOMPARE(bool(alignment & Qt::AlignRight), !leftAligned);
}

void TstMdiPara::editMarksRowUntilWritten()
{
    m_window->InitUI();
    m_window->ShowGroupPara(2);
    const int row = slot(2, 1);
    const quint32 def = m_series.catalogue().VOrgValue.at(row);
    QVERIFY(!rowMarked(1));
    edit(2, 1, def);
    QCOMPARE(table()->item(1, MDIPara::ColMemory)->background().color(), QColor(Qt::white));
    QVERIFY(rowMarked(1));

    TestDir::clearLog();
    edit(2, 1, 255);
    QCOMPARE(status(), QStringLiteral("Get Input data is Group is 2 Index is 1 Data is 255 0Xff"));
    QCOMPARE(m_window->store().value(row), 255);
    QCOMPARE(m_window->store().origin(row), ParaStore::Origin::Edited);
    QCOMPARE(table()->item(1, MDIPara::ColMemory)->text(), m_series.catalogue().FormatValue(row, 255));
    for (int column = 0; column < MDIPara::ColumnCount; ++column)
        QCOMPARE(table()->item(1, column)->background().color(), QColor(Qt::lightGray));
    QVERIFY(rowMarked(1));
    QVERIFY(!rowMarked(0));
    QCOMPARE(m_window->pendingLabel()->text(), QStringLiteral("1 row(s) wait for a download"));
    QCOMPARE(TestDir::logTexts().filter(QStringLiteral("Edit 02:01")).size(), 1);
    // Only a download writes the drive.
    QCOMPARE(m_dis.pendingRequests(), 0);

    // A parameter outside the catalogue is ignored, and so is an index past
    // its group's end: it must not land on the next group's first rows.
    const int f0106 = slot(1, 6);
    QCOMPARE(m_series.catalogue().GetParaRow(0, 30), f0106);
    edit(42, 0, 7);
    QCOMPARE(status(), QStringLiteral("Get Input data is Group is 42 Index is 0 Data is 7 0X7"));
    edit(0, 30, 777);
    QVERIFY(!m_window->store().known(f0106));
    QCOMPARE(m_window->store().unwrittenCount(), 1);
}

void TstMdiPara::doubleClickOpensDialogForRow()
{
    m_window->InitUI();
    InputPara *dialog = m_window->inputDialog();
    emit table()->cellDoubleClicked(2, 4);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->group(), 1u);
    QCOMPARE(dialog->index(), 2u);
    dialog->hide();

    // A row whose code has no catalogue row opens nothing.
    table()->item(2, MDIPara::ColCode)->setText(QStringLiteral("42:00"));
    emit table()->cellDoubleClicked(2, 0);
    QVERIFY(!dialog->isVisible());

    // Nor does a row the drive only shows (the monitoring group), and an
    // edit that reaches the window all the same is not taken.
    QVERIFY(m_window->ShowGroupPara(7));
    emit table()->cellDoubleClicked(1, 3);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(status(), QStringLiteral("07:01 is read-only: the drive only shows it"));
    edit(7, 1, 1234);
    QVERIFY(!m_window->store().unwritten(slot(7, 1)));
    QVERIFY(!rowMarked(1));
}

void TstMdiPara::toolButtonsAreEnabled()
{
    for (const char *name : {"pbReadAll", "PbDownLoad", "PbSavetoFile", "PbSavetoData", "PbOpenFile", "PbCompare"}) {
        QToolButton *button = m_window->toolButton(QLatin1String(name));
        QVERIFY2(button, name);
        QVERIFY2(button->isEnabled(), name);
    }
}

void TstMdiPara::uploadReadsEveryDisplayedGroup()
{
    m_window->InitUI();
    m_window->show();
    // Shown and idle, the window waits to be told: no tick.
    QVERIFY(!m_window->refreshTimer()->isActive());
    TestDir::clearLog();
    m_window->toolButton("pbReadAll")->click();
    QCOMPARE(m_window->commState(), int(MDIPara::CommUpload));
    QVERIFY(m_window->refreshTimer()->isActive());
    QVERIFY(TestDir::logTexts().contains("Start Load Data from inv"));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->commState(), int(MDIPara::CommIdle), 60000);
    QCOMPARE(status(), QStringLiteral("Upload OK"));
    QVERIFY(m_window->progressBar()->isHidden());
    QCOMPARE(m_dis.pendingRequests(), 0);
    QVERIFY(!m_window->refreshTimer()->isActive());

    // Every value as the drive holds it, read past the window.
    const ParaStore &store = m_window->store();
    for (int group = 0; group <= 7; ++group) {
        const int n = m_series.catalogue().GetGroupFuncNum(group);
        const QVector<quint32> held = DemoDrive::driveValues(m_dis, group, n);
        QCOMPARE(held.size(), n);
        for (int index = 0; index < n; ++index) {
            const int row = slot(group, index);
            QCOMPARE(store.origin(row), ParaStore::Origin::Drive);
            // The live monitor group moves on its own.
            if (group != 7)
                QCOMPARE(quint32(store.value(row)), held.at(index));
        }
    }
    // The hidden group 8 is not read.
    QVERIFY(!store.known(slot(8, 0)));
    for (int row = 0; row < table()->rowCount(); ++row) {
        QCOMPARE(table()->item(row, MDIPara::ColMemory)->text(), table()->item(row, MDIPara::ColDefault)->text());
        QCOMPARE(table()->item(row, MDIPara::ColMemory)->background().color(), QColor(Qt::white));
    }
}

void TstMdiPara::downloadWithNothingReadWritesNothing()
{
    // Group 0 is written by no test: the drive holds its defaults.
    m_window->InitUI();
    m_window->ShowGroupPara(0);
    const int n = m_series.catalogue().GetGroupFuncNum(0);
    m_window->toolButton("PbDownLoad")->click();
    QCOMPARE(m_window->commState(), int(MDIPara::CommIdle));
    QCOMPARE(status(), QStringLiteral("Upload parameters first, or open a parameters file"));
    QCOMPARE(m_notices->messages().size(), 1);
    QCOMPARE(m_notices->messages().at(0).text, QStringLiteral("Upload parameters first, or open a parameters file"));
    m_notices->clear();

    const QVector<quint32> held = DemoDrive::driveValues(m_dis, 0, n);
    QCOMPARE(held.size(), n);
    for (int index = 0; index < n; ++index)
        QCOMPARE(held.at(index), m_series.catalogue().VOrgValue.at(slot(0, index)));
}

void TstMdiPara::downloadWritesOnlyChosenRows()
{
    m_window->InitUI();
    m_window->ShowGroupPara(5);
    const int rows = table()->rowCount();
    // Group 5 was never uploaded in this window: one edit is all it knows.
    edit(5, 2, 1234);
    QVERIFY(rowMarked(2));
    m_window->toolButton("PbDownLoad")->click();
    QCOMPARE(m_window->commState(), int(MDIPara::CommDownload));
    // The first tick, run before the event loop gets a chance to.
    m_window->DealComm();
    QCOMPARE(status(), QStringLiteral("Write Group is 5 Index is 2 Data is 1234 i is 3"));
    QVERIFY(!m_window->progressBar()->isHidden());
    QCOMPARE(m_window->progressBar()->maximum(), int(rows * 1.5));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->commState(), int(MDIPara::CommIdle), 60000);
    QCOMPARE(status(), QStringLiteral("Download OK, %1 row(s) never read were not written").arg(rows - 1));
    QCOMPARE(table()->item(2, MDIPara::ColMemory)->text(), m_series.catalogue().FormatValue(slot(5, 2), 1234));
    QVERIFY(!rowMarked(2));
    QCOMPARE(m_window->pendingLabel()->text(), QString());
    // The read-back made the whole group known.
    for (int index = 0; index < rows; ++index)
        QCOMPARE(m_window->store().origin(slot(5, index)), ParaStore::Origin::Drive);

    const QVector<quint32> held = DemoDrive::driveValues(m_dis, 5, rows);
    QCOMPARE(held.size(), rows);
    for (int index = 0; index < rows; ++index)
        QCOMPARE(held.at(index), index == 2 ? 1234u : m_series.catalogue().VOrgValue.at(slot(5, index)));
}

void TstMdiPara::savingKeepsTheViewAndDownloadWritesShownGroup()
{
    m_window->InitUI();
    m_window->ShowGroupPara(3);
    edit(3, 1, 2);
    for (const char *button : {"PbSavetoFile", "PbSavetoData"}) {
        const QString name = m_demo->dir.file(QLatin1String(button) + QStringLiteral(".txt"));
        m_window->setFileNameAsker([name](bool, const QString &) { return name; });
        m_window->toolButton(QLatin1String(button))->click();
        QVERIFY(QFile::exists(name));
        // Tree and table show the group they showed before.
        QCOMPARE(table()->item(0, MDIPara::ColCode)->text(), QStringLiteral("03:00"));
        QCOMPARE(table()->rowCount(), m_series.catalogue().GetGroupFuncNum(3));
        QCOMPARE(m_window->groupTree()->currentItem()->text(0), QStringLiteral("F03 Output terminals"));
    }
    QCOMPARE(m_notices->messages().size(), 2);
    m_notices->clear();

    m_window->toolButton("PbDownLoad")->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_window->commState(), int(MDIPara::CommIdle), 60000);
    QVERIFY2(status().startsWith(QStringLiteral("Download OK")), qPrintable(status()));
    QCOMPARE(DemoDrive::driveValues(m_dis, 3, 2).value(1), 2u);
    // The factory group the reports passed through keeps its values.
    const int n8 = m_series.catalogue().GetGroupFuncNum(8);
    const QVector<quint32> held = DemoDrive::driveValues(m_dis, 8, n8);
    QCOMPARE(held.size(), n8);
    for (int index = 0; index < n8; ++index)
        QCOMPARE(held.at(index), m_series.catalogue().VOrgValue.at(slot(8, index)));
}

void TstMdiPara::uploadAsksBeforeReplacingEdits()
{
    m_window->InitUI();
    m_window->ShowGroupPara(2);
    const int row = slot(2, 3);
    edit(2, 3, 4321);
    {
        Notice::Recorder keep(Notice::Cancel);
        m_window->toolButton("pbReadAll")->click();
        QCOMPARE(keep.messages().size(), 1);
        QCOMPARE(keep.messages().at(0).kind, Notice::Kind::Question);
        QVERIFY(keep.messages().at(0).text.startsWith(QStringLiteral("1 edited or loaded value(s)")));
    }
    QCOMPARE(m_window->commState(), int(MDIPara::CommIdle));
    QCOMPARE(status(), QStringLiteral("Upload cancelled: the unwritten values are kept"));
    QCOMPARE(m_window->store().value(row), 4321);
    QVERIFY(rowMarked(3));

    {
        Notice::Recorder replace(Notice::Yes);
        m_window->toolButton("pbReadAll")->click();
        QCOMPARE(replace.messages().size(), 1);
    }
    QCOMPARE(m_window->commState(), int(MDIPara::CommUpload));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->commState(), int(MDIPara::CommIdle), 60000);
    QCOMPARE(status(), QStringLiteral("Upload OK"));
    QCOMPARE(quint32(m_window->store().value(row)), DemoDrive::driveValues(m_dis, 2, 4).value(3));
    QVERIFY(!rowMarked(3));
    QCOMPARE(m_window->store().unwrittenCount(), 0);
}

void TstMdiPara::buttonsIgnoredWhileSequenceRuns()
{
    m_window->InitUI();
    m_window->ShowGroupPara(6);
    edit(6, 0, 1);
    m_window->toolButton("PbDownLoad")->click();
    m_window->toolButton("pbReadAll")->click();
    m_window->toolButton("PbDownLoad")->click();
    QCOMPARE(m_window->commState(), int(MDIPara::CommDownload));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->commState(), int(MDIPara::CommIdle), 60000);
    QCOMPARE(status(), QStringLiteral("Download OK, 7 row(s) never read were not written"));
    QCOMPARE(DemoDrive::driveValues(m_dis, 6, 1).value(0), 1u);
}

// Save (to a data file), Discard, Cancel: only Cancel and a save that did
// not happen keep the caller from going on.
void TstMdiPara::unwrittenRowsAskBeforeTheyGo()
{
    m_window->InitUI();
    QVERIFY(m_window->confirmDiscard("Closing."));
    QCOMPARE(m_notices->messages().size(), 0);
    edit(2, 1, 1);
    const struct {
        int answer;
        QString file; // the name the save dialog gets, empty: cancelled
        bool goOn;
    } cases[] = {{Notice::Cancel, "", false}, {Notice::Save, "", false}, {Notice::Save, "kept.txt", true},
                 {Notice::Discard, "", true}};
    for (const auto &c : cases) {
        m_notices.reset();
        m_notices.reset(new Notice::Recorder(c.answer));
        m_window->setFileNameAsker([&c](bool save, const QString &proposed) {
            return save && proposed.startsWith("KT100_") && proposed.endsWith("_data.txt") ? c.file : QString();
        });
        QCOMPARE(m_window->confirmDiscard("Closing."), c.goOn);
        QCOMPARE(m_notices->messages().at(0).kind, Notice::Kind::Question);
        QVERIFY(m_notices->messages().at(0).text.contains("1 row(s) are edited or loaded but not written"));
        // Only Discard drops them, at once: a discarded value must never
        // reach a drive, whatever the caller does next.
        QCOMPARE(m_window->store().unwrittenCount(), c.answer == Notice::Discard ? 0 : 1);
    }
    // The row shows what it showed before the edit: never read.
    QVERIFY(!m_window->store().known(slot(2, 1)));
    QVERIFY(QFile::exists("kept.txt"));
    m_notices->clear();
}

// An edit while a transfer runs is refused with a word: the row may be read
// or written meanwhile, and the answer would replace the edit.
void TstMdiPara::editRefusedDuringTransfer()
{
    m_window->InitUI();
    m_window->toolButton("pbReadAll")->click();
    QCOMPARE(m_window->commState(), int(MDIPara::CommUpload));
    edit(0, 0, 2);
    QCOMPARE(m_notices->messages().size(), 1);
    QCOMPARE(m_notices->messages().at(0).text,
             QStringLiteral("Wait until the upload or download ends, then edit the row again."));
    // The dialog does not open either.
    table()->cellDoubleClicked(0, 0);
    QCOMPARE(m_notices->messages().size(), 2);
    QVERIFY(!m_window->inputDialog()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(m_window->commState(), int(MDIPara::CommIdle), 30000);
    const int row = slot(0, 0);
    QCOMPARE(m_window->store().origin(row), ParaStore::Origin::Drive);
    QCOMPARE(m_window->store().unwrittenCount(), 0);
    m_notices->clear();
}

// The monitored values are read-only: a comparison with a report leaves them
// out and says how many, so that live values are no difference.
void TstMdiPara::compareLeavesReadOnlyRowsOut()
{
    m_window->InitUI();
    m_window->toolButton("pbReadAll")->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_window->commState(), int(MDIPara::CommIdle), 60000);
    const QString name = QDir::current().filePath("now.txt");
    m_window->setFileNameAsker([&name](bool, const QString &) { return name; });
    m_window->toolButton("PbSavetoData")->click();
    m_window->toolButton("PbCompare")->click();
    ParaCompare *compare = m_window->compareWindow();
    const Catalogue &cat = m_series.catalogue();
    QCOMPARE(compare->table()->rowCount(), cat.GetTotalFunc() - cat.GetGroupFuncNum(7));
    QCOMPARE(compare->count(ParaCompare::State::Differs), 0);
    QVERIFY2(compare->summary()->text().endsWith(QStringLiteral(", %1 read-only not compared").arg(cat.GetGroupFuncNum(7))),
             qPrintable(compare->summary()->text()));
    compare->hide();
    QFile::remove(name);
    // The save's box.
    QCOMPARE(m_notices->messages().size(), 1);
    m_notices->clear();

    // "Download parameters" of the monitoring group writes none of it.
    const int monitored = cat.GetGroupFuncNum(7);
    QVERIFY(m_window->ShowGroupPara(7));
    TestDir::clearLog();
    m_window->toolButton("PbDownLoad")->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_window->commState(), int(MDIPara::CommIdle), 60000);
    QCOMPARE(status(), QStringLiteral("Download OK, %1 read-only row(s) not written").arg(monitored));
    QVERIFY2(TestDir::logTexts().contains(QStringLiteral("Download of group 7: 0 written, 0 refused, 0 never read and "
                                                         "not written, %1 read-only and not written")
                                              .arg(monitored)),
             qPrintable(TestDir::logTexts().join('\n')));
}

// "Open parameters file" after Cancel in Settings (no series loaded) once
// refused a good file with one "not a parameter of this series" line for
// each of its 130 rows.
void TstMdiPara::openWithoutSeriesSaysSoOnce()
{
    m_window->InitUI();
    edit(0, 9, 333);
    edit(2, 1, 1);
    QVERIFY(m_window->SaveReport(ParaFile::DataLayout, "good.txt"));
    SeriesCatalogue none;
    MDIPara offline(m_dis, none);
    offline.InitUI();
    QCOMPARE(offline.LoadReport("good.txt"), -1);
    QCOMPARE(m_notices->messages().size(), 1);
    QCOMPARE(m_notices->messages().at(0).text,
             QStringLiteral("Can not read parameters file good.txt:\n"
                            "No drive series is loaded: choose one in Settings and press OK, then open the file again."));
    QCOMPARE(offline.store().unwrittenCount(), 0);
    // With the series loaded the same file is taken.
    QCOMPARE(m_window->LoadReport("good.txt"), 2);
    m_notices->clear();
}

QTEST_MAIN(TstMdiPara)
#include "tst_mdipara.moc"
