#include "mdipara.h"
#include "toolbox.h"
#include "comdis.h"
#include "globals.h"
#include "inputpara.h"
#include "notice.h"
#include "syscfg.h"

#include <QDateTime>
#include <QFileDialog>
#include <QHeaderView>
#include <QIcon>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int RowHeight = 20;
constexpr int InitialRows = 95;

// Cells show their text and can be selected; nothing is edited in place.
constexpr Qt::ItemFlags CellFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;

bool twoDigits(const QString &text, int from, int *value)
{
    if (text.size() < from + 2 || !text.at(from).isDigit() || !text.at(from + 1).isDigit())
        return false;
    *value = text.mid(from, 2).toInt();
    return true;
}

const QString ReportFilter = QStringLiteral("Txt Documents (*.txt)");
const QString ParaHeader = QStringLiteral("MDI Para as below ");
const QString DataHeader = QStringLiteral("MDI Data as below ");

} // namespace

MDIPara::MDIPara(QWidget *parent)
    : QMainWindow(parent)
{
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    statusBar()->addWidget(m_progress, 0);
    m_progress->hide();

    GroupTreeDis = new QTreeWidget(this);
    GroupTreeDis->setObjectName(QStringLiteral("GroupTreeDis"));
    GroupTreeDis->setColumnCount(1);
    GroupTreeDis->setHeaderLabel(QStringLiteral("Parameters"));
    auto *treeBar = new QToolBar(this);
    treeBar->setObjectName(QStringLiteral("GroupBar"));
    treeBar->addWidget(GroupTreeDis);
    addToolBar(Qt::LeftToolBarArea, treeBar);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    MdiPara = new QTableWidget(central);
    MdiPara->setObjectName(QStringLiteral("MdiPara"));
    layout->addWidget(MdiPara);
    setCentralWidget(central);

    MdiPara->setColumnCount(ColumnCount);
    MdiPara->setHorizontalHeaderLabels({QStringLiteral("Parameter"), tr("Description"), tr("Default"), tr("Memory"),
                                        tr("Units")});
    const int widths[ColumnCount] = {100, 250, 200, 200, 50};
    for (int c = 0; c < ColumnCount; ++c)
        MdiPara->setColumnWidth(c, widths[c]);
    MdiPara->verticalHeader()->hide();
    // The style's minimum would otherwise make every row taller than 20 px.
    MdiPara->verticalHeader()->setMinimumSectionSize(1);
    MdiPara->verticalHeader()->setDefaultSectionSize(RowHeight);
    MdiPara->setAutoScroll(true);
    MdiPara->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    MdiPara->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    MdiPara->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MdiPara->setRowCount(InitialRows);
    for (int row = 0; row < InitialRows; ++row) {
        SetTableItem(row, ColDefault, QString(), Qt::AlignRight | Qt::AlignVCenter);
        SetTableItem(row, ColMemory, QStringLiteral("0.00"), Qt::AlignRight | Qt::AlignVCenter);
        SetTableItem(row, ColUnit, QString(), Qt::AlignRight | Qt::AlignVCenter);
    }

    InitToolBox();

    m_input = new InputPara;
    connect(m_input, &InputPara::info, this, &MDIPara::getInputData);

    connect(GroupTreeDis, &QTreeWidget::itemClicked, this, &MDIPara::on_GroupTreeDis_itemClicked);
    connect(MdiPara, &QTableWidget::cellDoubleClicked, this, &MDIPara::on_MdiPara_cellClicked);

    CommTimer = new QTimer(this);
    connect(CommTimer, &QTimer::timeout, this, &MDIPara::DealComm);

    RefreshTimer = new QTimer(this);
    connect(RefreshTimer, &QTimer::timeout, this, &MDIPara::RefUI);
    RefreshTimer->start(RefreshMs);

    m_askFileName = [this](bool save, const QString &proposed) {
        // The reports are overwritten without asking: saving again is the
        // usual case.
        return save ? QFileDialog::getSaveFileName(this, QStringLiteral("Export File Name"), proposed, ReportFilter,
                                                   nullptr, QFileDialog::DontConfirmOverwrite)
                    : QFileDialog::getOpenFileName(this, QStringLiteral("Open data file"), QString(), ReportFilter);
    };
}

MDIPara::~MDIPara()
{
    delete m_input;
}

void MDIPara::InitToolBox()
{
    QToolBar *box = CreateToolBox(this);

    struct ButtonDef {
        const char *name;
        const char *text;
        const char *icon;
        void (MDIPara::*slot)();
    };
    static const ButtonDef defs[] = {
        {"pbReadAll", "Upload parameters", "qrc/paraupload.png", &MDIPara::on_pbReadAll_clicked},
        {"PbDownLoad", "Download parameters", "qrc/paradownload.ico", &MDIPara::on_PbDownLoad_clicked},
        {"PbSavetoFile", "Save parameters file", "qrc/document_save_as.ico", &MDIPara::on_PbSavetoFile_clicked},
        {"PbSavetoData", "Save data file", "qrc/document_save_as.ico", &MDIPara::on_PbSavetoData_clicked},
        {"PbOpenFile", "Open parameters file", "qrc/openfile.png", &MDIPara::on_PbOpenFile_clicked},
    };
    for (const ButtonDef &def : defs) {
        QToolButton *button = AddToolBoxButton(box, QLatin1String(def.name), tr(def.text), QLatin1String(def.icon));
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        connect(button, &QToolButton::clicked, this, def.slot);
    }
}

QToolButton *MDIPara::toolButton(const QString &objectName) const
{
    return findChild<QToolButton *>(objectName);
}

QString MDIPara::ParaCode(int group, int index)
{
    return QStringLiteral("%1:%2").arg(group, 2, 10, QLatin1Char('0')).arg(index, 2, 10, QLatin1Char('0'));
}

bool MDIPara::ParseParaCode(const QString &code, int *group, int *index)
{
    return twoDigits(code, 0, group) && code.size() > 2 && code.at(2) == QLatin1Char(':') &&
           twoDigits(code, 3, index);
}

int MDIPara::GroupOfName(const QString &name)
{
    int group = 0;
    return twoDigits(name, 1, &group) ? group : 0;
}

void MDIPara::InitUI()
{
    WriteSysRecord(QStringLiteral("MDIPara::InitUI() "));
    WriteSysRecord(QStringLiteral("MDIPara::InitGroupParaUI() "));
    InitGroupParaUI(pSysCfg ? pSysCfg->GetDisGroupNames() : QStringList());
    WriteSysRecord(QStringLiteral("MDIPara::ShowGroupPara() "));
    ShowGroupPara(1);
}

void MDIPara::InitGroupParaUI(const QStringList &names)
{
    WriteSysRecord(QStringLiteral("InitGroupParaUI NumFunc is ") + QString::number(names.size()));
    GroupTreeDis->clear();
    GroupTreeDis->setHeaderLabel(QStringLiteral("Parameters"));
    GroupTreeDis->setColumnCount(1);
    GroupTreeDis->setColumnWidth(0, 200);
    for (const QString &name : names) {
        WriteSysRecord(QStringLiteral("group is ") + QString::number(GroupOfName(name)));
        GroupTreeDis->addTopLevelItem(new QTreeWidgetItem(QStringList(name)));
    }
}

void MDIPara::on_GroupTreeDis_itemClicked(QTreeWidgetItem *item, int)
{
    if (item)
        ShowGroupPara(GroupOfName(item->text(0)));
}

QString MDIPara::MemoryText(int row) const
{
    // A parameter without a slot has no stored value to show.
    const int slot = Slot(row);
    return slot < 0 ? QString() : pSysCfg->FormatValue(row, double(ParaValues[slot]));
}

bool MDIPara::ShowGroupPara(int group)
{
    if (!pSysCfg)
        return false;
    const int n = pSysCfg->GetGroupFuncNum(group);
    if (n == -1 || n >= MaxGroupSize)
        return false;
    MdiPara->setRowCount(n);
    for (int index = 0; index < n; ++index) {
        const int row = pSysCfg->GetParaRow(group, index);
        const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
        SetTableItem(index, ColCode, ParaCode(group, index), left);
        SetTableItem(index, ColName, pSysCfg->GetParaName(group, index), left);
        SetTableItem(index, ColMemory, MemoryText(row), right);
        SetTableItem(index, ColUnit, pSysCfg->GetParaUnit(group, index), right);
        // Written last: its line count sets the row's height.
        SetTableItem(index, ColDefault, pSysCfg->GetOrgValueText(group, index), left);
    }
    m_shownGroup = group;
    // The tree marks the group the table shows, not merely its first item.
    for (int i = 0; i < GroupTreeDis->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = GroupTreeDis->topLevelItem(i);
        if (GroupOfName(item->text(0)) == group) {
            GroupTreeDis->setCurrentItem(item);
            break;
        }
    }
    updateUI(false);
    return true;
}

void MDIPara::SetTableItem(int row, int column, const QString &text, Qt::Alignment alignment)
{
    QTableWidgetItem *cell = MdiPara->item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        MdiPara->setItem(row, column, cell);
    }
    cell->setText(text);
    const int parts = text.split(QLatin1Char('\n')).size();
    if (parts < 2) {
        cell->setTextAlignment(int(alignment));
        MdiPara->setRowHeight(row, RowHeight);
    } else {
        cell->setTextAlignment(int(Qt::AlignLeft | Qt::AlignVCenter));
        MdiPara->setRowHeight(row, RowHeight * (parts - 1));
    }
}

void MDIPara::updateUI(bool updateData)
{
    for (int row = 0; row < MdiPara->rowCount(); ++row) {
        QTableWidgetItem *code = MdiPara->item(row, ColCode);
        if (!code)
            break;
        int group = 0;
        int index = 0;
        code->setFlags(CellFlags);
        const int catalogueRow = ParseParaCode(code->text(), &group, &index) && pSysCfg
                                     ? pSysCfg->GetParaRow(group, index)
                                     : -1;
        auto cellAt = [this, row](int column) {
            QTableWidgetItem *cell = MdiPara->item(row, column);
            if (!cell) {
                cell = new QTableWidgetItem;
                MdiPara->setItem(row, column, cell);
            }
            cell->setFlags(CellFlags);
            return cell;
        };
        QTableWidgetItem *memory = cellAt(ColMemory);
        if (updateData && Slot(catalogueRow) >= 0)
            memory->setText(MemoryText(catalogueRow));
        QTableWidgetItem *deflt = cellAt(ColDefault);
        QTableWidgetItem *name = MdiPara->item(row, ColName);
        QTableWidgetItem *unit = MdiPara->item(row, ColUnit);
        if (!name || !unit)
            continue;
        name->setFlags(CellFlags);
        unit->setFlags(CellFlags);
        const QBrush background(memory->text() == deflt->text() ? Qt::white : Qt::lightGray);
        for (QTableWidgetItem *cell : {code, name, deflt, memory, unit}) {
            if (cell->background() != background)
                cell->setBackground(background);
        }
    }
}

void MDIPara::RefUI()
{
    updateUI(false);
}

void MDIPara::getInputData(uint group, uint index, uint data)
{
    ShowStatus(tr("Get Input data is") + tr(" Group is ") + QString::number(group) + tr(" Index is ") +
               QString::number(index) + tr(" Data is ") + QString::number(data) + tr(" 0X") +
               QString::number(data, 16));
    if (!pSysCfg)
        return;
    const int slot = Slot(pSysCfg->GetParaRow(int(group), int(index)));
    if (slot < 0)
        return;
    ParaValues[slot] = qint32(data);
    updateUI(true);
}

void MDIPara::on_MdiPara_cellClicked(int row, int)
{
    const QTableWidgetItem *code = MdiPara->item(row, ColCode);
    int group = 0;
    int index = 0;
    if (!code || !pSysCfg || !ParseParaCode(code->text(), &group, &index))
        return;
    const int slot = Slot(pSysCfg->GetParaRow(group, index));
    if (slot >= 0)
        m_input->ShowPara(uint(group), uint(index), double(ParaValues[slot]));
}

void MDIPara::ShowStatus(const QString &text)
{
    statusBar()->showMessage(text);
}

void MDIPara::ShowProgress(int maximum, int value)
{
    m_progress->setMaximum(maximum);
    m_progress->setValue(value);
    m_progress->show();
}

// ---------------------------------------------------------------------------
// Upload and download.  Each 20 ms tick starts at most one request and looks
// at the outcome of the one before; the worker sets the pace.

bool MDIPara::StartSequence(int state, const QString &logLine)
{
    if (CommState != CommIdle)
        return false;
    CommState = state;
    m_requestInFlight = false;
    m_refusedByDrive = 0;
    // Whatever an earlier window left behind is not this sequence's answer.
    if (pComDis)
        pComDis->ClearErrorFrame();
    DownloadGroup = m_shownGroup;
    CommTimer->start(TickMs);
    WriteSysRecord(logLine);
    return true;
}

void MDIPara::on_pbReadAll_clicked()
{
    StartSequence(CommUpload, QStringLiteral("Start Load Data from inv"));
}

void MDIPara::on_PbDownLoad_clicked()
{
    StartSequence(CommDownload, QStringLiteral("Start Download Data to inv"));
}

int MDIPara::ReadGroupPara(int group)
{
    if (pSysCfg->GetGroupOffset(group) == -1) {
        ChunkStart = 0;
        return GroupMissing;
    }
    const int n = pSysCfg->GetGroupFuncNum(group);
    if (ChunkStart >= n) {
        ChunkStart = 0;
        return GroupDone;
    }
    const int row = pSysCfg->GetParaRow(group, ChunkStart);
    if (Slot(row) < 0) {
        ChunkStart = 0;
        return GroupMissing;
    }
    // A chunk never reaches past the last slot.
    const int count = qMin(qMin(n - ChunkStart, ChunkSize), ValueSlots - row);
    if (!pComDis->IsIdle())
        return ChunkStarted;
    // Refused although nothing is in flight: this link cannot serve reads.
    if (!pComDis->ReadPara(quint8(group), quint8(ChunkStart), reinterpret_cast<quint32 *>(ParaValues + row), count))
        return LinkLost;
    m_requestInFlight = true;
    ChunkStart += count;
    if (ChunkStart >= n) {
        ChunkStart = 0;
        return GroupDone;
    }
    return ChunkStarted;
}

void MDIPara::DealComm()
{
    if (CommState == CommIdle)
        return;
    if (m_requestInFlight) {
        if (!pComDis->IsIdle())
            return;
        m_requestInFlight = false;
        if (pComDis->IsErrorFrame()) {
            pComDis->ClearErrorFrame();
            ++m_refusedByDrive;
            WriteSysRecord(QStringLiteral("MDIPara: the drive answered a request with an error"));
        }
        // Every request of the sequence is checked, the last one included.
        if (!pComDis->IsCommOk()) {
            EndSequence(CommState == CommUpload ? QStringLiteral("Connect Error!") : QStringLiteral("Connect Error"), false);
            return;
        }
    }
    if (CommState == CommUpload)
        UploadStep();
    else
        DownloadStep();
}

void MDIPara::UploadStep()
{
    const int n = GroupTreeDis->topLevelItemCount();
    if (UploadGroupRow < n) {
        const int group = GroupOfName(GroupTreeDis->topLevelItem(UploadGroupRow)->text(0));
        switch (ReadGroupPara(group)) {
        case GroupMissing:
            ShowStatus(QStringLiteral("Group ") + QString::number(UploadGroupRow) + QStringLiteral(" upload error!"));
            Q_FALLTHROUGH();
        case GroupDone:
            ++UploadGroupRow;
            ShowProgress(n, UploadGroupRow);
            break;
        case LinkLost:
            EndSequence(QStringLiteral("Connect Error!"), false);
            break;
        default:
            ShowProgress(n, UploadGroupRow);
            break;
        }
        return;
    }
    if (!m_requestInFlight && pComDis->IsIdle())
        EndSequence(m_refusedByDrive ? QStringLiteral("Upload finished, the drive refused %1 request(s)").arg(m_refusedByDrive)
                                     : QStringLiteral("Upload OK"),
                    true);
}

void MDIPara::DownloadStep()
{
    const int rows = MdiPara->rowCount();
    if (DownloadRow < rows && pComDis->IsIdle()) {
        const QTableWidgetItem *code = MdiPara->item(DownloadRow, ColCode);
        int group = 0;
        int index = 0;
        const int slot = code && ParseParaCode(code->text(), &group, &index)
                             ? Slot(pSysCfg->GetParaRow(group, index))
                             : -1;
        if (slot < 0) {
            // Nothing is stored for this row, so there is nothing to write.
            WriteSysRecord(QStringLiteral("MDIPara: row %1 has no stored value, not written").arg(DownloadRow));
            ++DownloadRow;
        } else {
            DownloadGroup = group;
            const quint32 value = quint32(ParaValues[slot]);
            if (!pComDis->WritePara(quint8(group), quint8(index), value)) {
                EndSequence(QStringLiteral("Connect Error"), false);
                return;
            }
            m_requestInFlight = true;
            ++DownloadRow;
            ShowStatus(QStringLiteral("Write Group is %1 Index is %2 Data is %3 i is %4")
                           .arg(group)
                           .arg(index)
                           .arg(value)
                           .arg(DownloadRow));
        }
    }
    if (DownloadRow == rows) {
        switch (ReadGroupPara(DownloadGroup)) {
        case GroupDone:
        case GroupMissing:
            ++DownloadRow;
            break;
        case LinkLost:
            EndSequence(QStringLiteral("Connect Error"), false);
            return;
        default:
            break;
        }
    }
    if (DownloadRow > rows) {
        if (!m_requestInFlight && pComDis->IsIdle())
            EndSequence(m_refusedByDrive
                            ? QStringLiteral("Download finished, the drive refused %1 request(s)").arg(m_refusedByDrive)
                            : QStringLiteral("Download OK"),
                        true);
        return;
    }
    ShowProgress(int(rows * 1.5), DownloadRow);
}

void MDIPara::EndSequence(const QString &status, bool completed)
{
    CommState = CommIdle;
    UploadGroupRow = 0;
    DownloadRow = 0;
    ChunkStart = 0;
    m_requestInFlight = false;
    CommTimer->stop();
    // After a lost link the values read so far stay stored but are not shown:
    // the table keeps showing what was last confirmed.
    if (completed)
        updateUI(true);
    m_progress->hide();
    ShowStatus(status);
}

// ---------------------------------------------------------------------------
// Reports.  Written for people and other tools; only the data report, whose
// values are raw, is read back.

void MDIPara::on_PbSavetoFile_clicked()
{
    SaveReportAs(ParaReport, QStringLiteral("InvPara.txt"));
}

void MDIPara::on_PbSavetoData_clicked()
{
    SaveReportAs(DataReport, QStringLiteral("InvData.txt"));
}

bool MDIPara::ReportsAllowed()
{
    // Saving refills the table group by group, a running download takes its
    // rows from the table at every tick, and reading a file would change the
    // values an upload or download is moving.
    if (CommState == CommIdle)
        return true;
    Notice::information(nullptr, QStringLiteral("NO"), QStringLiteral("Wait until the upload or download ends!"));
    return false;
}

void MDIPara::SaveReportAs(Report report, const QString &proposed)
{
    if (!ReportsAllowed())
        return;
    const QString fileName = m_askFileName(true, proposed);
    if (fileName.isEmpty())
        return;
    if (SaveReport(report, fileName))
        Notice::information(nullptr, QStringLiteral("Yes"), QStringLiteral("Save all para to ") + fileName);
}

bool MDIPara::SaveReport(Report report, const QString &fileName)
{
    // The new report replaces the old one only once it is completely written,
    // so a failed save leaves the earlier file as it was and no old text
    // survives behind a shorter new one.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        WriteSysRecord(QStringLiteral("MDIPara: cannot open ") + fileName + QStringLiteral(": ") + file.errorString());
        Notice::information(nullptr, QStringLiteral("NO"), QStringLiteral("Can not find MdiPara.txt!"));
        return false;
    }
    QTextStream out(&file);
    out << QDateTime::currentDateTime().toString(Qt::TextDate) << '\n'
        << (report == ParaReport ? ParaHeader : DataHeader) << '\n';
    for (int group = 0; group < 100; ++group) {
        if (!ShowGroupPara(group))
            continue;
        for (int row = 0; row < MdiPara->rowCount(); ++row)
            out << ReportLine(report, row) << '\n';
    }
    out.flush();
    if (out.status() != QTextStream::Ok || !file.commit()) {
        WriteSysRecord(QStringLiteral("MDIPara: cannot write ") + fileName + QStringLiteral(": ") + file.errorString());
        Notice::information(nullptr, QStringLiteral("NO"), QStringLiteral("Can not write ") + fileName + QLatin1Char('!'));
        return false;
    }
    return true;
}

QString MDIPara::ReportLine(Report report, int tableRow) const
{
    auto cell = [this, tableRow](int column) {
        const QTableWidgetItem *item = MdiPara->item(tableRow, column);
        return item ? item->text() : QString();
    };
    const QString code = cell(ColCode);
    QString line = QLatin1Char('F') + code + QLatin1Char('.') + cell(ColName) + QStringLiteral("  ");
    if (report == ParaReport)
        return line + cell(ColDefault) + QStringLiteral("     ") + cell(ColMemory) + QLatin1Char(',') + cell(ColUnit) +
               QLatin1Char(' ');
    int group = 0;
    int index = 0;
    const int slot = ParseParaCode(code, &group, &index) ? Slot(pSysCfg->GetParaRow(group, index)) : -1;
    // A parameter without a slot has no stored value: its line ends after the
    // description, as its "Memory" cell is empty.
    if (slot >= 0)
        line += QString::number(ParaValues[slot]);
    return line;
}

void MDIPara::on_PbOpenFile_clicked()
{
    if (!ReportsAllowed())
        return;
    const QString fileName = m_askFileName(false, QString());
    if (fileName.isEmpty())
        return;
    const int taken = LoadDataReport(fileName);
    if (taken < 0) {
        Notice::information(nullptr, QStringLiteral("NO"), QStringLiteral("Can not read data file ") + fileName + QLatin1Char('!'));
        return;
    }
    updateUI(true);
    Notice::information(nullptr, QStringLiteral("Yes"),
                        QStringLiteral("Load %1 para from ").arg(taken) + fileName);
}

int MDIPara::LoadDataReport(const QString &fileName)
{
    QFile file(fileName);
    if (!pSysCfg || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        WriteSysRecord(QStringLiteral("MDIPara: cannot open ") + fileName);
        return -1;
    }
    QTextStream in(&file);
    in.readLine(); // the date of the save
    if (in.readLine() != DataHeader) {
        WriteSysRecord(QStringLiteral("MDIPara: not a data file: ") + fileName);
        return -1;
    }
    // The description may hold anything, two spaces included; the value is
    // what follows the last two spaces.  A line without a value had no slot
    // when it was saved.
    static const QRegularExpression line(QStringLiteral("^F(\\d\\d):(\\d\\d)\\.(?:.*  (-?\\d+)|.*)$"));
    QVector<QPair<int, qint32>> values;
    int lineNumber = 2;
    while (!in.atEnd()) {
        const QString text = in.readLine();
        ++lineNumber;
        if (text.isEmpty())
            continue;
        const QRegularExpressionMatch m = line.match(text);
        bool ok = m.hasMatch();
        const qint32 value = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt(&ok);
        if (!ok) {
            // Nothing is taken from a file that is not entirely understood.
            WriteSysRecord(QStringLiteral("MDIPara: %1 line %2 is not a data line").arg(fileName).arg(lineNumber));
            return -1;
        }
        const int slot = Slot(pSysCfg->GetParaRow(m.captured(1).toInt(), m.captured(2).toInt()));
        if (slot >= 0 && !m.captured(3).isEmpty())
            values.append({slot, value});
    }
    for (const auto &v : values)
        ParaValues[v.first] = v.second;
    return values.size();
}
