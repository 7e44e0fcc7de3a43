// The parameter window against the demo catalogue and the simulated drive:
// the group tree and table, colouring, edits, and upload and download
// through the real dispatcher.

#include "demodrive.h"
#include "globalcomdis.h"
#include "inputpara.h"
#include "mdipara.h"
#include "notice.h"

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
    void editStoresValueAndGreysRow();
    void doubleClickOpensDialogForRow();
    void toolButtonsAreEnabled();
    void uploadReadsEveryDisplayedGroup();
    void downloadWritesShownGroupAndReadsBack();
    void buttonsIgnoredWhileSequenceRuns();

private:
    QString status() const { return m_window->statusBar()->currentMessage(); }
    QTableWidget *table() const { return m_window->table(); }
    int rowOfCode(const QString &code) const;

    GlobalComDis m_comDis;
    std::unique_ptr<DemoDrive> m_demo;
    std::unique_ptr<Notice::Recorder> m_notices;
    std::unique_ptr<MDIPara> m_window;
};

void TstMdiPara::initTestCase()
{
    m_demo.reset(new DemoDrive);
    QVERIFY2(m_demo->connect(), "the demo directory does not connect to drivesim");
}

void TstMdiPara::cleanupTestCase()
{
    m_demo.reset();
}

void TstMdiPara::init()
{
    m_notices.reset(new Notice::Recorder);
    m_window.reset(new MDIPara);
}

void TstMdiPara::cleanup()
{
    m_window.reset();
    // No message box is expected anywhere in this window's work.
    QCOMPARE(m_notices->messages().size(), 0);
    m_notices.reset();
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
    for (int row : {0, 94}) {
        QCOMPARE(table()->item(row, MDIPara::ColMemory)->text(), QStringLiteral("0.00"));
        QVERIFY(table()->item(row, MDIPara::ColMemory)->textAlignment() & Qt::AlignRight);
    }
    QVERIFY(m_window->progressBar()->isHidden());
    QCOMPARE(m_window->commState(), int(MDIPara::CommIdle));
    for (int slot = 0; slot < MDIPara::ValueSlots; ++slot)
        QCOMPARE(m_window->paraValues()[slot], 0);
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

    QCOMPARE(table()->rowCount(), pSysCfg->GetGroupFuncNum(1));
    QCOMPARE(table()->item(0, MDIPara::ColCode)->text(), QStringLiteral("01:00"));
    QCOMPARE(table()->item(0, MDIPara::ColName)->text(), pSysCfg->GetParaName(1, 0));
    QCOMPARE(table()->item(0, MDIPara::ColDefault)->text(), pSysCfg->GetOrgValueText(1, 0));
    QCOMPARE(table()->item(0, MDIPara::ColUnit)->text(), pSysCfg->GetParaUnit(1, 0));
    QCOMPARE(table()->item(0, MDIPara::ColMemory)->text(), pSysCfg->FormatValue(pSysCfg->GetParaRow(1, 0), 0));
    QVERIFY(!(table()->item(0, MDIPara::ColName)->flags() & Qt::ItemIsEditable));

    const QStringList log = TestDir::logTexts();
    QVERIFY(log.contains("MDIPara::InitUI() "));
    QVERIFY(log.contains("InitGroupParaUI NumFunc is 8"));
    QVERIFY(log.contains("group is 7"));
    QVERIFY(log.contains("MDIPara::ShowGroupPara() "));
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
        QCOMPARE(table()->rowCount(), pSysCfg->GetGroupFuncNum(firstCode.left(2).toInt()));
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

void TstMdiPara::editStoresValueAndGreysRow()
{
    m_window->InitUI();
    m_window->ShowGroupPara(2);
    const int row = pSysCfg->GetParaRow(2, 1);
    const quint32 def = pSysCfg->catalogue().VOrgValue.at(row);
    m_window->getInputData(2, 1, def);
    QCOMPARE(table()->item(1, MDIPara::ColMemory)->background().color(), QColor(Qt::white));

    m_window->getInputData(2, 1, 255);
    QCOMPARE(status(), QStringLiteral("Get Input data is Group is 2 Index is 1 Data is 255 0Xff"));
    QCOMPARE(m_window->paraValues()[row], 255);
    QCOMPARE(table()->item(1, MDIPara::ColMemory)->text(), pSysCfg->FormatValue(row, 255));
    for (int column = 0; column < MDIPara::ColumnCount; ++column)
        QCOMPARE(table()->item(1, column)->background().color(), QColor(Qt::lightGray));
    // Only a download writes the drive.
    QVERIFY(pComDis->IsIdle());

    // A parameter outside the catalogue is ignored.
    m_window->getInputData(42, 0, 7);
    QCOMPARE(status(), QStringLiteral("Get Input data is Group is 42 Index is 0 Data is 7 0X7"));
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
}

void TstMdiPara::toolButtonsAreEnabled()
{
    for (const char *name : {"pbReadAll", "PbDownLoad", "PbSavetoFile", "PbSavetoData", "PbOpenFile"}) {
        QToolButton *button = m_window->toolButton(QLatin1String(name));
        QVERIFY2(button, name);
        QVERIFY2(button->isEnabled(), name);
    }
}

void TstMdiPara::uploadReadsEveryDisplayedGroup()
{
    m_window->InitUI();
    TestDir::clearLog();
    m_window->toolButton("pbReadAll")->click();
    QCOMPARE(m_window->commState(), int(MDIPara::CommUpload));
    QVERIFY(TestDir::logTexts().contains("Start Load Data from inv"));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->commState(), int(MDIPara::CommIdle), 60000);
    QCOMPARE(status(), QStringLiteral("Upload OK"));
    QVERIFY(m_window->progressBar()->isHidden());
    QVERIFY(!m_window->commTimer()->isActive());

    // drivesim starts every parameter at its default.
    const QVector<quint32> &defaults = pSysCfg->catalogue().VOrgValue;
    for (int group = 0; group <= 7; ++group) {
        for (int index = 0; index < pSysCfg->GetGroupFuncNum(group); ++index) {
            const int row = pSysCfg->GetParaRow(group, index);
            QCOMPARE(quint32(m_window->paraValues()[row]), defaults.at(row));
        }
    }
    // The hidden group 8 is not read.
    QCOMPARE(m_window->paraValues()[pSysCfg->GetParaRow(8, 0)], 0);
    for (int row = 0; row < table()->rowCount(); ++row) {
        QCOMPARE(table()->item(row, MDIPara::ColMemory)->text(), table()->item(row, MDIPara::ColDefault)->text());
        QCOMPARE(table()->item(row, MDIPara::ColMemory)->background().color(), QColor(Qt::white));
    }
}

void TstMdiPara::downloadWritesShownGroupAndReadsBack()
{
    m_window->InitUI();
    m_window->ShowGroupPara(5);
    const int first = pSysCfg->GetParaRow(5, 0);
    const int rows = table()->rowCount();
    // Group 5 was never uploaded in this window: zeros, except one edit.
    m_window->getInputData(5, 2, 1234);
    m_window->toolButton("PbDownLoad")->click();
    QCOMPARE(m_window->commState(), int(MDIPara::CommDownload));
    // The first tick, run before the event loop gets a chance to.
    m_window->DealComm();
    QCOMPARE(status(), QStringLiteral("Write Group is 5 Index is 0 Data is 0 i is 1"));
    QVERIFY(!m_window->progressBar()->isHidden());
    QCOMPARE(m_window->progressBar()->maximum(), int(rows * 1.5));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->commState(), int(MDIPara::CommIdle), 60000);
    QCOMPARE(status(), QStringLiteral("Download OK"));
    QCOMPARE(table()->item(2, MDIPara::ColMemory)->text(), pSysCfg->FormatValue(first + 2, 1234));

    // What the drive now holds, read past the window.
    QVector<quint32> held(rows, 0xDEADBEEF);
    for (int index = 0; index < rows; index += MDIPara::ChunkSize) {
        QTRY_VERIFY(pComDis->IsIdle());
        QVERIFY(pComDis->ReadPara(5, quint8(index), held.data() + index, qMin(MDIPara::ChunkSize, rows - index)));
    }
    QTRY_VERIFY_WITH_TIMEOUT(pComDis->IsIdle(), 5000);
    QVERIFY(pComDis->IsCommOk());
    for (int index = 0; index < rows; ++index)
        QCOMPARE(held.at(index), index == 2 ? 1234u : 0u);
}

void TstMdiPara::buttonsIgnoredWhileSequenceRuns()
{
    m_window->InitUI();
    m_window->ShowGroupPara(6);
    m_window->toolButton("PbDownLoad")->click();
    m_window->toolButton("pbReadAll")->click();
    m_window->toolButton("PbDownLoad")->click();
    QCOMPARE(m_window->commState(), int(MDIPara::CommDownload));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->commState(), int(MDIPara::CommIdle), 60000);
    QCOMPARE(status(), QStringLiteral("Download OK"));
}

QTEST_MAIN(TstMdiPara)
#include "tst_mdipara.moc"
