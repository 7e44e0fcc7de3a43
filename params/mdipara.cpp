#include "mdipara.h"
#include "toolbox.h"
#include "comdis.h"
#include "globals.h"
#include "inputpara.h"
#include "modbusframe.h"
#include "notice.h"
#include "paracompare.h"
#include "syscfg.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableWidget>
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

const char *const ReportFilter = QT_TRANSLATE_NOOP("MDIPara", "Text files (*.txt)");
const char *const NothingToDownload = QT_TRANSLATE_NOOP("MDIPara", "Upload parameters first, or open a parameters file");
const char *const KeyBusRefusal = QT_TRANSLATE_NOOP("MDIPara", "Parameters are not reachable over the keypad bus");

QIcon unwrittenMark()
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(230, 120, 0));
    painter.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    return QIcon(pixmap);
}

// An eye: the row is read from the drive again and again.
QIcon watchMark()
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor blue(30, 110, 200);
    painter.setPen(QPen(blue, 1.2));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(0.8, 2.8, 10.4, 6.4));
    painter.setPen(Qt::NoPen);
    painter.setBrush(blue);
    painter.drawEllipse(QRectF(3.8, 3.8, 4.4, 4.4));
    return QIcon(pixmap);
}

QString originWords(ParaStore::Origin origin)
{
    return origin == ParaStore::Origin::File ? MDIPara::tr("Loaded from a file, not yet written to the drive")
                                             : MDIPara::tr("Edited, not yet written to the drive");
}

} // namespace

ParaWords ParaWords::say(const char *source)
{
    return {QCoreApplication::translate("MDIPara", source), QString::fromUtf8(source)};
}

ParaWords ParaWords::join(const QVector<ParaWords> &parts, const QString &separator)
{
    ParaWords all;
    for (const ParaWords &part : parts) {
        if (!all.log.isEmpty()) {
            all.screen += separator;
            all.log += separator;
        }
        all.screen += part.screen;
        all.log += part.log;
    }
    return all;
}

MDIPara::MDIPara(QWidget *parent)
    : QMainWindow(parent)
    , m_unwrittenMark(unwrittenMark())
    , m_watchMark(watchMark())
{
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    statusBar()->addWidget(m_progress, 0);
    m_progress->hide();
    m_pending = new QLabel(this);
    m_pending->setObjectName(QStringLiteral("PendingRows"));
    statusBar()->addPermanentWidget(m_pending);

    GroupTreeDis = new QTreeWidget(this);
    GroupTreeDis->setObjectName(QStringLiteral("GroupTreeDis"));
    GroupTreeDis->setColumnCount(1);
    GroupTreeDis->setHeaderLabel(tr("Parameters"));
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
    MdiPara->setHorizontalHeaderLabels({tr("Parameter"), tr("Description"), tr("Default"), tr("Memory"),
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
    MdiPara->setIconSize(QSize(12, 12));
    MdiPara->setRowCount(InitialRows);
    // Nothing has been read yet: the Memory cells stay empty rather than
    // showing a value the drive never gave.
    for (int row = 0; row < InitialRows; ++row) {
        SetTableItem(row, ColDefault, QString(), Qt::AlignRight | Qt::AlignVCenter);
        SetTableItem(row, ColMemory, QString(), Qt::AlignRight | Qt::AlignVCenter);
        SetTableItem(row, ColUnit, QString(), Qt::AlignRight | Qt::AlignVCenter);
    }

    InitToolBox();
    InitWatch();

    m_input = new InputPara;
    connect(m_input, &InputPara::info, this, &MDIPara::getInputData);
    m_compare = new ParaCompare(this);

    connect(GroupTreeDis, &QTreeWidget::itemClicked, this, &MDIPara::on_GroupTreeDis_itemClicked);
    connect(MdiPara, &QTableWidget::cellDoubleClicked, this, &MDIPara::on_MdiPara_cellClicked);

    CommTimer = new QTimer(this);
    connect(CommTimer, &QTimer::timeout, this, &MDIPara::DealComm);
    // Told when a transaction ends, the window starts the next request at
    // once; the timer stays as the fallback.
    if (pComDis)
        connect(pComDis, &ComDis::TransactionEnded, this, &MDIPara::DealComm, Qt::QueuedConnection);

    RefreshTimer = new QTimer(this);
    connect(RefreshTimer, &QTimer::timeout, this, &MDIPara::RefUI);
    RefreshTimer->start(RefreshMs);

    m_askFileName = [this](bool save, const QString &proposed) {
        // The reports are overwritten without asking: saving again is the
        // usual case.
        const QString filter = tr(ReportFilter);
        return save ? QFileDialog::getSaveFileName(this, tr("Export File Name"), proposed, filter,
                                                   nullptr, QFileDialog::DontConfirmOverwrite)
                    : QFileDialog::getOpenFileName(this, tr("Open parameters file"), QString(), filter);
    };
}

MDIPara::~MDIPara()
{
    delete m_compare;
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
        {"pbReadAll", QT_TR_NOOP("Upload parameters"), "qrc/paraupload.png", &MDIPara::on_pbReadAll_clicked},
        {"PbDownLoad", QT_TR_NOOP("Download parameters"), "qrc/paradownload.ico", &MDIPara::on_PbDownLoad_clicked},
        {"PbDownLoadAll", QT_TR_NOOP("Download all changed"), "qrc/paradownload.ico", &MDIPara::on_PbDownLoadAll_clicked},
        {"PbSavetoFile", QT_TR_NOOP("Save parameters file"), "qrc/document_save_as.ico", &MDIPara::on_PbSavetoFile_clicked},
        {"PbSavetoData", QT_TR_NOOP("Save data file"), "qrc/document_save_as.ico", &MDIPara::on_PbSavetoData_clicked},
        {"PbOpenFile", QT_TR_NOOP("Open parameters file"), "qrc/openfile.png", &MDIPara::on_PbOpenFile_clicked},
        {"PbCompare", QT_TR_NOOP("Compare with file…"), "qrc/zoom.ico", &MDIPara::on_PbCompare_clicked},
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

int MDIPara::GroupOfName(const QString &name)
{
    int group = 0;
    int index = 0;
    return ParaFile::ParseCode(name.mid(1, 2) + QStringLiteral(":00"), &group, &index) ? group : 0;
}

bool MDIPara::SyncStore()
{
    if (!pSysCfg || CommState != CommIdle)
        return false;
    const Catalogue &cat = pSysCfg->catalogue();
    if (cat.generation() == m_storeGeneration)
        return false;
    m_storeGeneration = cat.generation();
    // Pressing OK again in the settings dialog reloads the same series: the
    // values, unwritten edits included, still belong to these parameters.
    if (ParaValues.size() == cat.GetTotalFunc() && m_storeNames == cat.LFuncCodeName &&
        m_storeGroups == cat.VNumGroup && m_storeCounts == cat.VNumFunc)
        return false;
    if (ParaValues.unwrittenCount() > 0)
        WriteSysRecord(QStringLiteral("MDIPara: another catalogue: %1 unwritten value(s) of the previous one dropped")
                           .arg(ParaValues.unwrittenCount()));
    ParaValues.reset(cat.GetTotalFunc());
    // The watched rows belonged to the other catalogue; a read in flight
    // answers for them, not for these.
    m_watched.clear();
    m_watchQueue.clear();
    m_watchRead.row = -1;
    UpdateWatchTimer(isVisible());
    m_storeNames = cat.LFuncCodeName;
    m_storeGroups = cat.VNumGroup;
    m_storeCounts = cat.VNumFunc;
    // The tree names the new series' groups at once.
    InitGroupParaUI(pSysCfg->GetDisGroupNames());
    return true;
}

void MDIPara::InitUI()
{
    SyncStore();
    InitGroupParaUI(pSysCfg ? pSysCfg->GetDisGroupNames() : QStringList());
    ShowGroupPara(1);
}

void MDIPara::InitGroupParaUI(const QStringList &names)
{
    GroupTreeDis->clear();
    GroupTreeDis->setHeaderLabel(tr("Parameters"));
    GroupTreeDis->setColumnCount(1);
    GroupTreeDis->setColumnWidth(0, 200);
    for (const QString &name : names)
        GroupTreeDis->addTopLevelItem(new QTreeWidgetItem(QStringList(name)));
}

void MDIPara::on_GroupTreeDis_itemClicked(QTreeWidgetItem *item, int)
{
    // A group the table cannot show leaves the tree marking the one it does.
    if (item && !ShowGroupPara(GroupOfName(item->text(0))))
        ShowGroupPara(m_shownGroup);
}

bool MDIPara::ShowGroupPara(int group)
{
    if (!pSysCfg)
        return false;
    SyncStore();
    const int n = pSysCfg->GetGroupFuncNum(group);
    if (n == -1 || n > ParaFile::MaxGroupSize)
        return false;
    const Catalogue &cat = pSysCfg->catalogue();
    MdiPara->setRowCount(n);
    for (int index = 0; index < n; ++index) {
        const ParaFile::RowTexts texts = ParaFile::Texts(cat, ParaValues, group, index);
        const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
        SetTableItem(index, ColCode, texts.code, left);
        SetTableItem(index, ColName, texts.name, left);
        SetTableItem(index, ColMemory, texts.memory, right);
        SetTableItem(index, ColUnit, texts.unit, right);
        // Written last: its line count sets the row's height.
        SetTableItem(index, ColDefault, texts.deflt, left);
    }
    m_shownGroup = group;
    // The tree marks the group the table shows, not merely its first item.
    GroupTreeDis->setCurrentItem(nullptr);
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

int MDIPara::RowOf(int tableRow, int *group, int *index) const
{
    const QTableWidgetItem *code = MdiPara->item(tableRow, ColCode);
    int g = 0;
    int i = 0;
    if (!code || !pSysCfg || !ParaFile::ParseCode(code->text(), &g, &i))
        return -1;
    if (group)
        *group = g;
    if (index)
        *index = i;
    return pSysCfg->catalogue().FindParaRow(g, i);
}

void MDIPara::updateUI(bool updateData)
{
    QFont normal = MdiPara->font();
    QFont bold = normal;
    bold.setBold(true);
    for (int row = 0; row < MdiPara->rowCount(); ++row) {
        QTableWidgetItem *code = MdiPara->item(row, ColCode);
        if (!code)
            break;
        code->setFlags(CellFlags);
        const int catalogueRow = RowOf(row);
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
        if (updateData && ParaValues.has(catalogueRow))
            memory->setText(ParaFile::MemoryText(pSysCfg->catalogue(), ParaValues, catalogueRow));
        QTableWidgetItem *deflt = cellAt(ColDefault);
        QTableWidgetItem *name = MdiPara->item(row, ColName);
        QTableWidgetItem *unit = MdiPara->item(row, ColUnit);
        if (!name || !unit)
            continue;
        name->setFlags(CellFlags);
        unit->setFlags(CellFlags);
        // A value never read is no difference from the default.
        const bool differs = ParaValues.known(catalogueRow) && memory->text() != deflt->text();
        const QBrush background(differs ? Qt::lightGray : Qt::white);
        const bool unwritten = ParaValues.unwritten(catalogueRow);
        for (QTableWidgetItem *cell : {code, name, deflt, memory, unit}) {
            if (cell->background() != background)
                cell->setBackground(background);
            if (cell->font().bold() != unwritten)
                cell->setFont(unwritten ? bold : normal);
        }
        if (unwritten != !code->icon().isNull()) {
            code->setIcon(unwritten ? m_unwrittenMark : QIcon());
            code->setToolTip(unwritten ? originWords(ParaValues.origin(catalogueRow)) : QString());
        }
        const bool isWatched = watched(catalogueRow);
        if (isWatched != !memory->icon().isNull())
            memory->setIcon(isWatched ? m_watchMark : QIcon());
        QString tip;
        if (isWatched) {
            tip = tr("Watched: read from the drive twice a second");
            // The unwritten value stays in the cell; the drive's is told here.
            if (unwritten && ParaValues.driveKnown(catalogueRow))
                tip += QLatin1Char('\n') +
                       tr("The drive holds %1")
                           .arg(ParaFile::OneLine(pSysCfg->catalogue().FormatValue(
                               catalogueRow, double(ParaValues.driveValue(catalogueRow)))));
        }
        if (memory->toolTip() != tip)
            memory->setToolTip(tip);
    }
    const int waiting = ParaValues.unwrittenCount();
    m_pending->setText(waiting ? tr("%n row(s) wait for a download", nullptr, waiting) : QString());
    MarkPendingGroups();
}

void MDIPara::RefUI()
{
    // Another series was loaded: its first group is shown.
    if (SyncStore() && GroupTreeDis->topLevelItemCount() > 0)
        ShowGroupPara(GroupOfName(GroupTreeDis->topLevelItem(0)->text(0)));
    updateUI(false);
}

bool MDIPara::EditAllowed()
{
    if (CommState == CommIdle)
        return true;
    Notice::information(this, tr("NO"), tr("Wait until the upload or download ends, then edit the row again."));
    return false;
}

void MDIPara::getInputData(uint group, uint index, uint data)
{
    ShowStatus(tr("Get Input data is") + tr(" Group is ") + QString::number(group) + tr(" Index is ") +
               QString::number(index) + tr(" Data is ") + QString::number(data) + tr(" 0X") +
               QString::number(data, 16));
    if (!pSysCfg || !EditAllowed())
        return;
    SyncStore();
    const int row = pSysCfg->catalogue().FindParaRow(int(group), int(index));
    if (!ParaValues.has(row))
        return;
    const qint32 before = ParaValues.value(row);
    const bool wasKnown = ParaValues.known(row);
    // The drive's own value entered again is nothing to write.
    const bool same = ParaValues.driveKnown(row) && ParaValues.driveValue(row) == qint32(data);
    ParaValues.set(row, qint32(data), same ? ParaStore::Origin::Drive : ParaStore::Origin::Edited);
    const Catalogue &cat = pSysCfg->catalogue();
    WriteSysRecord(QStringLiteral("Edit %1 %2: %3 -> %4%5")
                       .arg(ParaFile::Code(int(group), int(index)), cat.GetParaName(int(group), int(index)),
                            wasKnown ? ParaFile::OneLine(cat.FormatValue(row, double(before))) : QStringLiteral("(never read)"),
                            ParaFile::OneLine(cat.FormatValue(row, double(qint32(data)))),
                            same ? QStringLiteral(" (what the drive holds)") : QStringLiteral(" (not yet written)")));
    updateUI(true);
}

void MDIPara::on_MdiPara_cellClicked(int row, int)
{
    int group = 0;
    int index = 0;
    const int catalogueRow = RowOf(row, &group, &index);
    if (!ParaValues.has(catalogueRow) || !EditAllowed())
        return;
    // A value never read starts from the default, which is what a drive
    // fresh from the factory holds.
    const qint32 value = ParaValues.known(catalogueRow)
                             ? ParaValues.value(catalogueRow)
                             : qint32(pSysCfg->catalogue().VOrgValue.value(catalogueRow));
    m_input->ShowPara(uint(group), uint(index), double(value));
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

QString MDIPara::GroupName(int group) const
{
    const Catalogue &cat = pSysCfg->catalogue();
    const int position = cat.GetGroupOffset(group);
    return position >= 0 && position < cat.LGroupName.size() ? cat.LGroupName.at(position)
                                                              : QStringLiteral("group %1").arg(group);
}

QString MDIPara::RangeText(const Request &request) const
{
    const QString first = ParaFile::Code(request.group, request.index);
    return request.count > 1 ? first + QLatin1Char('-') + ParaFile::Code(request.group, request.index + request.count - 1)
                             : first;
}

// ---------------------------------------------------------------------------
// Upload and download.  Each 20 ms tick looks at the outcome of the request
// in flight, then starts at most one more; the worker sets the pace.

bool MDIPara::LinkServesParameters(bool write)
{
    if (!pComDis || !pSysCfg)
        return false;
    if (pComDis->protocol() != ComDis::KeyBusProtocol)
        return true;
    ShowStatus(tr(KeyBusRefusal));
    WriteSysRecord((write ? QStringLiteral("Download: ") : QStringLiteral("Upload: ")) + QLatin1String(KeyBusRefusal));
    return false;
}

bool MDIPara::StartSequence(int state, const QString &logLine)
{
    if (CommState != CommIdle)
        return false;
    SyncStore();
    CommState = state;
    m_request = Request();
    m_unreadGroups.clear();
    m_unreadWhy.clear();
    m_refusedRows.clear();
    m_refusedKeep.clear();
    m_notWritten = 0;
    m_written = 0;
    m_readBackRefused = 0;
    m_pendingAt = 0;
    m_readBackDue = false;
    m_lastWritten = {-1, 0, ParaStore::Origin::NeverRead};
    m_readBackDiffers.clear();
    UploadGroupRow = 0;
    DownloadRow = 0;
    ChunkStart = 0;
    // Whatever an earlier window left behind is not this sequence's answer.
    pComDis->ClearErrorFrame();
    CommTimer->start(TickMs);
    WriteSysRecord(logLine);
    return true;
}

void MDIPara::on_pbReadAll_clicked()
{
    if (CommState != CommIdle || !LinkServesParameters(false))
        return;
    SyncStore();
    // Only what the upload reads can be replaced: the groups of the tree.
    const Catalogue &cat = pSysCfg->catalogue();
    int waiting = 0;
    for (int i = 0; i < GroupTreeDis->topLevelItemCount(); ++i) {
        const int group = GroupOfName(GroupTreeDis->topLevelItem(i)->text(0));
        for (int index = 0; index < cat.GetGroupFuncNum(group); ++index)
            waiting += ParaValues.unwritten(cat.FindParaRow(group, index)) ? 1 : 0;
    }
    if (waiting > 0) {
        const int answer = Notice::question(
            this, tr("Upload parameters"),
            tr("%n edited or loaded value(s) are not written to the drive yet.\n"
               "Replace them with the drive's values?\n\n"
               "Yes: upload and replace them.  Cancel: keep them and do not upload.",
               nullptr, waiting),
            Notice::Yes | Notice::Cancel);
        if (answer != Notice::Yes) {
            ShowStatus(tr("Upload cancelled: the unwritten values are kept"));
            WriteSysRecord(QStringLiteral("Upload cancelled: %1 unwritten value(s) kept").arg(waiting));
            return;
        }
        WriteSysRecord(QStringLiteral("Upload replaces %1 unwritten value(s)").arg(waiting));
    }
    StartSequence(CommUpload, QStringLiteral("Start Load Data from inv"));
}

void MDIPara::on_PbDownLoad_clicked()
{
    if (CommState != CommIdle || !LinkServesParameters(true))
        return;
    SyncStore();
    const Catalogue &cat = pSysCfg->catalogue();
    const int n = cat.GetGroupFuncNum(m_shownGroup);
    int known = 0;
    for (int index = 0; index < n; ++index)
        known += ParaValues.known(cat.FindParaRow(m_shownGroup, index)) ? 1 : 0;
    if (known == 0) {
        // Nothing the drive, a person or a file gave: writing would only
        // put values on the drive that nobody chose.
        ShowStatus(tr(NothingToDownload));
        WriteSysRecord(QStringLiteral("Download of group %1 refused: no value was read, edited or loaded")
                           .arg(m_shownGroup));
        Notice::information(this, tr("NO"), tr(NothingToDownload));
        return;
    }
    // The group the user sees now is the one written, whatever is shown
    // while the download runs.
    DownloadGroup = m_shownGroup;
    StartSequence(CommDownload, QStringLiteral("Start Download Data to inv"));
}

void MDIPara::on_PbDownLoadAll_clicked()
{
    if (CommState != CommIdle || !LinkServesParameters(true))
        return;
    SyncStore();
    const Catalogue &cat = pSysCfg->catalogue();
    QVector<PendingRow> rows;
    for (int group : ParaFile::ReportGroups(cat)) {
        const int n = cat.GetGroupFuncNum(group);
        for (int index = 0; index < n; ++index) {
            const int row = cat.FindParaRow(group, index);
            if (ParaValues.unwritten(row))
                rows.append({group, index, row});
        }
    }
    if (rows.isEmpty()) {
        const QString text = tr("No row waits for a download");
        ShowStatus(text);
        Notice::information(this, tr("NO"), text);
        return;
    }
    StartSequence(CommDownloadAll, QStringLiteral("Download of all changed rows: %1 row(s)").arg(rows.size()));
    m_pendingRows = rows;
}

void MDIPara::DownloadAllStep()
{
    if (m_request.active || !pComDis->IsIdle())
        return;
    const int total = m_pendingRows.size();
    if (m_readBackDue) {
        m_readBackDue = false;
        const PendingRow &p = m_pendingRows.at(m_pendingAt - 1);
        if (!pComDis->ReadPara(quint8(p.group), quint8(p.index), ParaValues.data(p.row), 1)) {
            AbandonDownload();
            return;
        }
        m_request = {true, false, p.group, p.index, p.row, 1};
        return;
    }
    if (m_pendingAt < total) {
        const PendingRow &p = m_pendingRows.at(m_pendingAt);
        const qint32 value = ParaValues.value(p.row);
        if (!pComDis->WritePara(quint8(p.group), quint8(p.index), quint32(value))) {
            AbandonDownload();
            return;
        }
        m_lastWritten = {p.row, value, ParaValues.origin(p.row)};
        m_request = {true, true, p.group, p.index, p.row, 1};
        ++m_pendingAt;
        ShowProgress(total, m_pendingAt);
        ShowStatus(tr("Writing %1 (%2 of %3)").arg(ParaFile::Code(p.group, p.index)).arg(m_pendingAt).arg(total));
        return;
    }
    // Verify report: written and read back, refused with the drive's reason,
    // read back with another value.
    const int confirmed = m_written - m_readBackDiffers.size();
    QString status = tr("Download of all changed rows: %1 of %2 written and read back").arg(confirmed).arg(total);
    QVector<ParaWords> lines;
    if (!m_refusedRows.isEmpty()) {
        status += tr(", %n refused", nullptr, m_refusedRows.size());
        lines << ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", "Refused by the drive:")) << m_refusedRows;
    }
    if (!m_readBackDiffers.isEmpty()) {
        status += tr(", %n read back different", nullptr, m_readBackDiffers.size());
        lines << ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", "Read back with another value:")) << m_readBackDiffers;
    }
    if (m_readBackRefused > 0) {
        status += tr(", read-back refused %n time(s)", nullptr, m_readBackRefused);
    }
    WriteSysRecord(QStringLiteral("Download of all changed rows: %1 of %2 written and read back, %3 refused, "
                                  "%4 read back different, read-back refused %5 time(s)")
                       .arg(confirmed)
                       .arg(total)
                       .arg(m_refusedRows.size())
                       .arg(m_readBackDiffers.size())
                       .arg(m_readBackRefused) +
                   (lines.isEmpty() ? QString() : QStringLiteral(": ") + ParaWords::join(lines, QStringLiteral("; ")).log));
    EndSequence({status, status}, true);
    if (lines.isEmpty())
        Notice::information(this, tr("Yes"), status);
    else
        Notice::warning(this, tr("NO"), status + QStringLiteral("\n\n") + ParaWords::join(lines, QStringLiteral("\n")).screen);
}

ParaWords MDIPara::InterruptedDownload() const
{
    const Catalogue &cat = pSysCfg->catalogue();
    QStringList notWritten;
    int planned = 0;
    if (CommState == CommDownloadAll) {
        planned = m_pendingRows.size();
        // The row in flight may or may not have reached the drive: it is
        // counted as not written and stays marked.
        const int from = m_request.active && m_request.write ? m_pendingAt - 1 : m_pendingAt;
        for (int k = qMax(0, from); k < m_pendingRows.size(); ++k)
            notWritten << ParaFile::Code(m_pendingRows.at(k).group, m_pendingRows.at(k).index);
    } else {
        const int rows = qMax(0, cat.GetGroupFuncNum(DownloadGroup));
        const int from = m_request.active && m_request.write ? m_request.index : DownloadRow;
        for (int index = 0; index < rows; ++index) {
            if (!ParaValues.known(cat.FindParaRow(DownloadGroup, index)))
                continue;
            ++planned;
            if (index >= from && from < rows)
                notWritten << ParaFile::Code(DownloadGroup, index);
        }
    }
    ParaWords text = ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", "Download interrupted: %1 of %2 row(s) written"))
                         .arg(m_written)
                         .arg(planned);
    if (!notWritten.isEmpty())
        text = text + ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", "; not written: %1")).arg(notWritten.join(QStringLiteral(", ")));
    if (!m_refusedRows.isEmpty())
        text = text + ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", "; refused: %1")).arg(ParaWords::join(m_refusedRows, QStringLiteral(", ")));
    const QString cause = pComDis->LastFailure();
    return cause.isEmpty() ? text : text + ParaWords::same(QStringLiteral(" (") + cause + QLatin1Char(')'));
}

void MDIPara::MarkPendingGroups()
{
    if (!pSysCfg)
        return;
    const Catalogue &cat = pSysCfg->catalogue();
    for (int i = 0; i < GroupTreeDis->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = GroupTreeDis->topLevelItem(i);
        const int group = GroupOfName(item->text(0));
        int waiting = 0;
        if (ParaValues.unwrittenCount() > 0) {
            const int n = cat.GetGroupFuncNum(group);
            for (int index = 0; index < n; ++index)
                waiting += ParaValues.unwritten(cat.FindParaRow(group, index)) ? 1 : 0;
        }
        if ((waiting > 0) != !item->icon(0).isNull())
            item->setIcon(0, waiting > 0 ? m_unwrittenMark : QIcon());
        const QString tip = waiting > 0 ? tr("%n row(s) wait for a download", nullptr, waiting) : QString();
        if (item->toolTip(0) != tip)
            item->setToolTip(0, tip);
    }
}

int MDIPara::ReadGroupPara(int group)
{
    const Catalogue &cat = pSysCfg->catalogue();
    if (cat.GetGroupOffset(group) == -1) {
        ChunkStart = 0;
        return GroupMissing;
    }
    const int n = cat.GetGroupFuncNum(group);
    if (ChunkStart >= n) {
        ChunkStart = 0;
        return GroupDone;
    }
    const int row = cat.FindParaRow(group, ChunkStart);
    if (!ParaValues.has(row)) {
        ChunkStart = 0;
        return GroupMissing;
    }
    const int count = qMin(qMin(n - ChunkStart, int(ChunkSize)), ParaValues.size() - row);
    if (m_request.active || !pComDis->IsIdle())
        return ChunkStarted;
    // Refused although nothing is in flight: this link cannot serve reads.
    if (!pComDis->ReadPara(quint8(group), quint8(ChunkStart), ParaValues.data(row), count))
        return LinkLost;
    m_request = {true, false, group, ChunkStart, row, count};
    ChunkStart += count;
    if (ChunkStart >= n) {
        ChunkStart = 0;
        return GroupDone;
    }
    return ChunkStarted;
}

void MDIPara::RequestEnded()
{
    const Request request = m_request;
    m_request = Request();
    if (!pComDis->IsErrorFrame()) {
        if (request.write) {
            ++m_written;
            ParaValues.set(request.row, ParaValues.value(request.row), ParaStore::Origin::Drive);
            m_readBackDue = CommState == CommDownloadAll;
        } else {
            ParaValues.markRead(request.row, request.count);
            if (CommState == CommDownloadAll && request.row == m_lastWritten.row &&
                ParaValues.value(request.row) != m_lastWritten.value) {
                // The drive took the write but holds another value: the
                // user's value stays unwritten.
                const Catalogue &cat = pSysCfg->catalogue();
                m_readBackDiffers
                    << ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", "%1 reads back %2, not %3"))
                           .arg(ParaFile::Code(request.group, request.index))
                           .arg(ParaFile::OneLine(cat.FormatValue(request.row, double(ParaValues.value(request.row)))))
                           .arg(ParaFile::OneLine(cat.FormatValue(request.row, double(m_lastWritten.value))));
                m_refusedKeep.append(m_lastWritten);
            }
        }
        return;
    }
    const ParaWords why = RefusalReason();
    pComDis->ClearErrorFrame();
    if (request.write) {
        const ParaWords text = ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", "%1 refused: %2"))
                                   .arg(ParaFile::Code(request.group, request.index))
                                   .arg(why);
        m_refusedRows << text;
        m_refusedKeep.append({request.row, ParaValues.value(request.row), ParaValues.origin(request.row)});
        WriteSysRecord(QStringLiteral("Download: ") + text.log);
    } else if (CommState == CommUpload) {
        const QString name = GroupName(request.group);
        if (!m_unreadGroups.contains(name)) {
            m_unreadGroups << name;
            m_unreadWhy << ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", "%1: %2 refused: %3"))
                               .arg(name)
                               .arg(RangeText(request))
                               .arg(why);
        }
        WriteSysRecord(QStringLiteral("Upload: %1 not read, %2 refused: %3").arg(name, RangeText(request), why.log));
    } else {
        ++m_readBackRefused;
        WriteSysRecord(QStringLiteral("Download: read-back of %1 refused: %2").arg(RangeText(request), why.log));
    }
}

void MDIPara::DealComm()
{
    if (CommState == CommIdle)
        return;
    if (m_request.active) {
        if (!pComDis->IsIdle())
            return;
        // Every request of the sequence is checked, the last one included.
        if (!pComDis->IsCommOk()) {
            if (CommState == CommUpload) {
                m_request = Request();
                EndSequence(ConnectError(), false);
            } else {
                AbandonDownload();
            }
            return;
        }
        RequestEnded();
    }
    if (CommState == CommUpload)
        UploadStep();
    else if (CommState == CommDownloadAll)
        DownloadAllStep();
    else
        DownloadStep();
}

void MDIPara::UploadStep()
{
    const int n = GroupTreeDis->topLevelItemCount();
    if (UploadGroupRow < n) {
        const int group = GroupOfName(GroupTreeDis->topLevelItem(UploadGroupRow)->text(0));
        switch (ReadGroupPara(group)) {
        case GroupMissing: {
            ShowStatus(tr("Group ") + QString::number(UploadGroupRow) + tr(" upload error!"));
            const QString name = GroupTreeDis->topLevelItem(UploadGroupRow)->text(0);
            m_unreadGroups << name;
            m_unreadWhy << ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", "%1: not in the catalogue")).arg(name);
            WriteSysRecord(QStringLiteral("Upload: %1 not read: group %2 is not in the catalogue").arg(name).arg(group));
            ++UploadGroupRow;
            ShowProgress(n, UploadGroupRow);
            break;
        }
        case GroupDone:
            ++UploadGroupRow;
            ShowProgress(n, UploadGroupRow);
            break;
        case LinkLost:
            EndSequence(ConnectError(), false);
            break;
        default:
            ShowProgress(n, UploadGroupRow);
            break;
        }
        return;
    }
    if (m_request.active || !pComDis->IsIdle())
        return;
    if (m_unreadGroups.isEmpty()) {
        WriteSysRecord(QStringLiteral("Upload OK: %1 group(s) read").arg(n));
        EndSequence(ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", "Upload OK")), true);
        return;
    }
    const ParaWords status = ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", "Upload incomplete, not read: %1"))
                                 .arg(m_unreadGroups.join(QStringLiteral(", ")));
    // The values of the groups read are kept and shown.
    WriteSysRecord(status.log + QStringLiteral("; the values of the other %1 group(s) are kept")
                                    .arg(n - m_unreadGroups.size()));
    EndSequence(status, true);
    Notice::warning(this, tr("NO"),
                    tr("Upload incomplete: %1 of %2 group(s) could not be read.\n\n").arg(m_unreadGroups.size()).arg(n) +
                        ParaWords::join(m_unreadWhy, QStringLiteral("\n")).screen);
}

void MDIPara::DownloadStep()
{
    const Catalogue &cat = pSysCfg->catalogue();
    const int rows = qMax(0, cat.GetGroupFuncNum(DownloadGroup));
    if (DownloadRow < rows && !m_request.active && pComDis->IsIdle()) {
        int row = cat.FindParaRow(DownloadGroup, DownloadRow);
        // Values never read are nobody's choice: they are not written.
        while (DownloadRow < rows && !ParaValues.known(row)) {
            ++m_notWritten;
            row = cat.FindParaRow(DownloadGroup, ++DownloadRow);
        }
        if (DownloadRow < rows) {
            const quint32 value = quint32(ParaValues.value(row));
            if (!pComDis->WritePara(quint8(DownloadGroup), quint8(DownloadRow), value)) {
                AbandonDownload();
                return;
            }
            m_request = {true, true, DownloadGroup, DownloadRow, row, 1};
            ++DownloadRow;
            ShowStatus(tr("Write Group is %1 Index is %2 Data is %3 i is %4")
                           .arg(DownloadGroup)
                           .arg(m_request.index)
                           .arg(value)
                           .arg(DownloadRow));
        }
    }
    if (DownloadRow == rows && !m_request.active) {
        switch (ReadGroupPara(DownloadGroup)) {
        case GroupDone:
        case GroupMissing:
            ++DownloadRow;
            break;
        case LinkLost: {
            AbandonDownload();
            return;
        }
        default:
            break;
        }
    }
    if (DownloadRow > rows) {
        if (m_request.active || !pComDis->IsIdle())
            return;
        ParaWords status = ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", "Download OK"));
        if (!m_refusedRows.isEmpty())
            status = ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", "Download finished, the drive refused %1 row(s): %2"))
                         .arg(m_refusedRows.size())
                         .arg(ParaWords::join(m_refusedRows, QStringLiteral("; ")));
        else if (m_notWritten > 0)
            status = status + ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", ", %1 row(s) never read were not written"))
                                  .arg(m_notWritten);
        if (m_readBackRefused > 0)
            status = status + ParaWords::say(QT_TRANSLATE_NOOP("MDIPara", " (read-back refused %1 time(s))"))
                                  .arg(m_readBackRefused);
        WriteSysRecord(QStringLiteral("Download of group %1: %2 written, %3 refused, %4 never read and not written")
                           .arg(DownloadGroup)
                           .arg(m_written)
                           .arg(m_refusedRows.size())
                           .arg(m_notWritten));
        const QVector<ParaWords> refused = m_refusedRows;
        EndSequence(status, true);
        if (!refused.isEmpty())
            Notice::warning(this, tr("NO"),
                            tr("The drive refused %1 row(s) of %2; they keep their unwritten values:\n\n")
                                    .arg(refused.size())
                                    .arg(GroupName(DownloadGroup)) +
                                ParaWords::join(refused, QStringLiteral("\n")).screen);
        return;
    }
    ShowProgress(int(rows * 1.5), DownloadRow);
}

ParaWords MDIPara::ConnectError() const
{
    const QString cause = pComDis->LastFailure();
    const ParaWords text = ParaWords::say(CommState == CommUpload ? QT_TRANSLATE_NOOP("MDIPara", "Connect Error!")
                                                                 : QT_TRANSLATE_NOOP("MDIPara", "Connect Error"));
    return cause.isEmpty() ? text : text + ParaWords::same(QStringLiteral(" (") + cause + QLatin1Char(')'));
}

ParaWords MDIPara::RefusalReason() const
{
    const int code = pComDis->LastException();
    return {modbus::exceptionText(code, true), modbus::exceptionText(code)};
}

void MDIPara::AbandonDownload()
{
    const ParaWords status = InterruptedDownload();
    EndSequence(status, false);
    Notice::warning(this, tr("NO"), status.screen);
}

void MDIPara::EndSequence(const ParaWords &status, bool completed)
{
    if (!completed)
        WriteSysRecord((CommState == CommUpload ? QStringLiteral("Upload: ") : QStringLiteral("Download: ")) + status.log);
    CommState = CommIdle;
    UploadGroupRow = 0;
    DownloadRow = 0;
    ChunkStart = 0;
    m_request = Request();
    CommTimer->stop();
    // What the drive refused to take stays as the user wanted it, marked as
    // not written, whatever the read-back found.
    for (const Refused &keep : qAsConst(m_refusedKeep))
        ParaValues.set(keep.row, keep.value, keep.origin);
    m_refusedKeep.clear();
    // After a lost link the values read so far stay stored but are not shown:
    // the table keeps showing what was last confirmed.
    if (completed)
        updateUI(true);
    m_progress->hide();
    ShowStatus(status.screen);
}

// ---------------------------------------------------------------------------
// Reports, and reading either of them back.

void MDIPara::on_PbSavetoFile_clicked()
{
    SaveReportAs(ParaFile::ParaLayout, ProposedName(ParaFile::ParaLayout));
}

void MDIPara::on_PbSavetoData_clicked()
{
    SaveReportAs(ParaFile::DataLayout, ProposedName(ParaFile::DataLayout));
}

QString MDIPara::ProposedName(ParaFile::Layout layout) const
{
    const QString series = pSysCfg ? pSysCfg->catalogue().series() : QString();
    return (series.isEmpty() ? QString() : series + QLatin1Char('_')) +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HHmm")) +
           (layout == ParaFile::ParaLayout ? QStringLiteral("_para.txt") : QStringLiteral("_data.txt"));
}

bool MDIPara::confirmDiscard(const QString &reason)
{
    const int waiting = ParaValues.unwrittenCount();
    if (waiting == 0)
        return true;
    const int answer = Notice::question(
        this, tr("Unwritten rows"),
        tr("%n row(s) are edited or loaded but not written to the drive.", nullptr, waiting) + QLatin1Char(' ') +
            reason + QStringLiteral("\n\n") +
            tr("Save: keep them in a data file first.  Discard: drop them.  Cancel: go back."),
        Notice::Save | Notice::Discard | Notice::Cancel);
    if (answer == Notice::Discard) {
        WriteSysRecord(QStringLiteral("%1 unwritten value(s) discarded: %2").arg(waiting).arg(reason));
        return true;
    }
    if (answer == Notice::Save && SaveReportAs(ParaFile::DataLayout, ProposedName(ParaFile::DataLayout)))
        return true;
    WriteSysRecord(QStringLiteral("%1 unwritten value(s) kept, not gone on: %2").arg(waiting).arg(reason));
    return false;
}

bool MDIPara::ReportsAllowed()
{
    // Reading a file would change the values an upload or download is moving.
    if (CommState == CommIdle)
        return true;
    Notice::information(nullptr, tr("NO"), tr("Wait until the upload or download ends!"));
    return false;
}

bool MDIPara::SaveReportAs(ParaFile::Layout layout, const QString &proposed)
{
    if (!ReportsAllowed())
        return false;
    const QString fileName = m_askFileName(true, proposed);
    if (fileName.isEmpty())
        return false;
    // An earlier backup is replaced only when the user says so.
    if (QFileInfo(fileName).isFile() &&
        Notice::question(this, tr("Save"), tr("%1 already exists.\nReplace it?").arg(fileName),
                         Notice::Yes | Notice::Cancel) != Notice::Yes)
        return false;
    if (!SaveReport(layout, fileName))
        return false;
    Notice::information(nullptr, tr("Yes"), tr("Save all para to ") + fileName);
    return true;
}

bool MDIPara::SaveReport(ParaFile::Layout layout, const QString &fileName)
{
    if (!pSysCfg)
        return false;
    SyncStore();
    QString error;
    switch (ParaFile::Write(layout, pSysCfg->catalogue(), ParaValues, fileName, &error)) {
    case ParaFile::WriteResult::OpenFailed:
    case ParaFile::WriteResult::WriteFailed:
        WriteSysRecord(QStringLiteral("Save of %1 failed: %2").arg(fileName, error));
        Notice::information(nullptr, tr("NO"), tr("Can not save %1:\n%2").arg(fileName, error));
        return false;
    case ParaFile::WriteResult::Written:
        break;
    }
    int known = 0;
    for (int row = 0; row < ParaValues.size(); ++row)
        known += ParaValues.known(row) ? 1 : 0;
    WriteSysRecord(QStringLiteral("Saved %1 to %2: %3 value(s) known, %4 never read")
                       .arg(layout == ParaFile::ParaLayout ? QStringLiteral("parameters file") : QStringLiteral("data file"),
                            fileName)
                       .arg(known)
                       .arg(ParaValues.size() - known));
    return true;
}

void MDIPara::on_PbOpenFile_clicked()
{
    if (!ReportsAllowed())
        return;
    const QString fileName = m_askFileName(false, QString());
    if (fileName.isEmpty())
        return;
    const int taken = LoadReport(fileName);
    if (taken >= 0)
        Notice::information(nullptr, tr("Yes"), tr("Load %1 para from ").arg(taken) + fileName);
}

void MDIPara::on_PbCompare_clicked()
{
    if (!ReportsAllowed() || !pSysCfg)
        return;
    const QString fileName = m_askFileName(false, QString());
    if (fileName.isEmpty())
        return;
    SyncStore();
    QVector<ParaFile::Value> values;
    QVector<ParaFile::Foreign> foreign;
    QString error;
    // Lines for parameters this series lacks are shown, not refused: the
    // comparison is there to find them.
    if (!ParaFile::Read(pSysCfg->catalogue(), fileName, &values, &error, &foreign)) {
        WriteSysRecord(QStringLiteral("Compare with %1 refused: %2").arg(fileName, error));
        Notice::information(nullptr, tr("NO"),
                            tr("Can not read parameters file ") + fileName + QStringLiteral(":\n") + error);
        return;
    }
    m_compare->Compare(fileName, values, foreign);
    WriteSysRecord(QStringLiteral("Compare with %1: %2 differ, %3 not read from the drive, %4 not in the file, "
                                  "%5 not in this series")
                       .arg(fileName)
                       .arg(m_compare->count(ParaCompare::State::Differs))
                       .arg(m_compare->count(ParaCompare::State::NotRead))
                       .arg(m_compare->count(ParaCompare::State::NotInFile))
                       .arg(m_compare->count(ParaCompare::State::NotInSeries)));
    m_compare->show();
    m_compare->raise();
}

int MDIPara::LoadReport(const QString &fileName)
{
    if (!pSysCfg)
        return -1;
    SyncStore();
    QVector<ParaFile::Value> values;
    QString error;
    if (!ParaFile::Read(pSysCfg->catalogue(), fileName, &values, &error)) {
        WriteSysRecord(QStringLiteral("Open parameters file %1 refused: %2").arg(fileName, error));
        Notice::information(nullptr, tr("NO"),
                            tr("Can not read parameters file ") + fileName + QStringLiteral(":\n") + error);
        return -1;
    }
    const int waiting = TakeLoadedValues(values);
    WriteSysRecord(QStringLiteral("Opened %1: %2 value(s) taken, %3 not yet written").arg(fileName).arg(values.size()).arg(waiting));
    return values.size();
}

int MDIPara::TakeLoadedValues(const QVector<ParaFile::Value> &values)
{
    for (const ParaFile::Value &v : values) {
        // What the drive already holds needs no writing.
        const bool same = ParaValues.driveKnown(v.row) && ParaValues.driveValue(v.row) == v.value;
        ParaValues.set(v.row, v.value, same ? ParaStore::Origin::Drive : ParaStore::Origin::File);
    }
    updateUI(true);
    const int waiting = ParaValues.unwrittenCount();
    ShowStatus(tr("%n row(s) wait for a download", nullptr, waiting));
    return waiting;
}

// ---------------------------------------------------------------------------
// Watched rows: read again while the window shows, between the transfers.

void MDIPara::InitWatch()
{
    m_watchOn = new QAction(tr("Watch"), MdiPara);
    m_watchOn->setObjectName(QStringLiteral("WatchRows"));
    m_watchOff = new QAction(tr("Stop watching"), MdiPara);
    m_watchOff->setObjectName(QStringLiteral("StopWatchingRows"));
    connect(m_watchOn, &QAction::triggered, this, [this] { WatchSelected(true); });
    connect(m_watchOff, &QAction::triggered, this, [this] { WatchSelected(false); });
    MdiPara->addAction(m_watchOn);
    MdiPara->addAction(m_watchOff);
    MdiPara->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(MdiPara, &QTableWidget::itemSelectionChanged, this, &MDIPara::UpdateWatchActions);
    UpdateWatchActions();

    m_watchTimer = new QTimer(this);
    m_watchTimer->setInterval(WatchMs);
    connect(m_watchTimer, &QTimer::timeout, this, &MDIPara::WatchTick);
    if (pComDis)
        connect(pComDis, &ComDis::TransactionEnded, this, &MDIPara::WatchEnded, Qt::QueuedConnection);
}

void MDIPara::WatchSelected(bool on)
{
    QVector<int> rows;
    for (const QTableWidgetItem *item : MdiPara->selectedItems()) {
        if (!rows.contains(item->row()))
            rows << item->row();
    }
    for (int row : qAsConst(rows)) {
        int group = 0;
        int index = 0;
        if (RowOf(row, &group, &index) >= 0)
            setWatched(group, index, on);
    }
}

void MDIPara::setWatched(int group, int index, bool on)
{
    if (!pSysCfg)
        return;
    SyncStore();
    const int row = pSysCfg->catalogue().FindParaRow(group, index);
    if (!ParaValues.has(row) || watched(row) == on)
        return;
    if (on)
        m_watched.insert(row, {group, index});
    else
        m_watched.remove(row);
    WriteSysRecord(QStringLiteral("%1 %2").arg(on ? QStringLiteral("Watch") : QStringLiteral("Stop watching"),
                                               ParaFile::Code(group, index)));
    UpdateWatchActions();
    updateUI(false);
    const bool wasRunning = m_watchTimer->isActive();
    UpdateWatchTimer(isVisible());
    // The first value comes at once, not a tick later.
    if (on && !wasRunning && m_watchTimer->isActive())
        WatchTick();
}

void MDIPara::UpdateWatchActions()
{
    bool anyWatched = false;
    bool anyNot = false;
    for (const QTableWidgetItem *item : MdiPara->selectedItems()) {
        const int row = RowOf(item->row());
        if (!ParaValues.has(row))
            continue;
        (watched(row) ? anyWatched : anyNot) = true;
    }
    m_watchOn->setEnabled(anyNot);
    m_watchOff->setEnabled(anyWatched);
}

void MDIPara::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    UpdateWatchTimer(true);
}

void MDIPara::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    UpdateWatchTimer(false);
}

void MDIPara::UpdateWatchTimer(bool visible)
{
    if (visible && !m_watched.isEmpty()) {
        if (!m_watchTimer->isActive())
            m_watchTimer->start();
        return;
    }
    m_watchTimer->stop();
    m_watchQueue.clear();
}

void MDIPara::WatchTick()
{
    // A pass still under way (a slow drive) is not doubled.
    if (m_watchRead.active || !m_watchQueue.isEmpty())
        return;
    m_watchQueue = m_watched.keys().toVector();
    WatchNext();
}

void MDIPara::WatchNext()
{
    // Transfers own the link and the store while they run; so does any
    // other window's transaction.  The tick is skipped.
    if (m_watchQueue.isEmpty() || CommState != CommIdle || !pComDis || !pComDis->IsIdle() ||
        pComDis->protocol() == ComDis::KeyBusProtocol) {
        m_watchQueue.clear();
        return;
    }
    // Neighbouring rows of a group are read in one request.
    const int first = m_watchQueue.first();
    const Watched at = m_watched.value(first);
    int count = 1;
    while (count < m_watchQueue.size() && count < ChunkSize && m_watchQueue.at(count) == first + count &&
           m_watched.value(first + count).group == at.group && m_watched.value(first + count).index == at.index + count)
        ++count;
    m_watchQueue.remove(0, count);
    if (!pComDis->ReadPara(quint8(at.group), quint8(at.index), m_watchBuffer, count)) {
        m_watchQueue.clear();
        return;
    }
    m_watchRead = {true, first, count};
}

void MDIPara::WatchEnded()
{
    if (!m_watchRead.active)
        return;
    const WatchRead read = m_watchRead;
    m_watchRead = WatchRead();
    // Another request already holds the link: what ended cannot be told
    // apart from it, so this answer is not used.
    if (!pComDis->IsIdle()) {
        m_watchQueue.clear();
        return;
    }
    if (CommState != CommIdle) {
        m_watchQueue.clear();
        return;
    }
    if (!pComDis->IsCommOk()) {
        m_watchQueue.clear();
        return;
    }
    if (pComDis->IsErrorFrame()) {
        // A row the drive will not read out is left as it is.
        pComDis->ClearErrorFrame();
    } else if (read.row >= 0) {
        for (int k = 0; k < read.count; ++k)
            ParaValues.takeDriveValue(read.row + k, qint32(m_watchBuffer[k]));
        updateUI(true);
    }
    WatchNext();
}
