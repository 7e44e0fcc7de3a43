/*
 * Provides the parameter window: a group tree on the left picks which catalogue group the table
 * shows, and each table row gives a parameter's code, name, default, stored value and unit. Values
 * live in the store held by m_document. ParaTransfer runs uploads and downloads over ComDis and
 * reports back through progress, message and finished, while the window asks the user beforehand
 * and reports the outcome afterwards. Most entry points call SyncStore first, so the document
 * follows the current series and drive. While a run is under way, edits, file reports and watch
 * reads are held off. Double-clicking a row opens InputPara, whose info signal becomes an edit.
 * Watched rows are read again in chunked requests on a timer.
 */
#include "mdipara.h"
#include "toolbox.h"
#include "comdis.h"
#include "paramreply.h"
#include "seriescatalogue.h"
#include "inputpara.h"
#include "notice.h"
#include "paracompare.h"

#include <QAction>
#include <QCoreApplication>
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

// A row whose cell holds n lines, with n of at least 2, is made (n-1) times this height (see
// SetTableItem).
constexpr int RowHeight = 20;
// These placeholder rows exist only until the first ShowGroupPara sets the row count to the
// group's size.
constexpr int InitialRows = 95;

// Cells show their text and can be selected; nothing is edited in place.
constexpr Qt::ItemFlags CellFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;

// These strings are only marked for translation under the MDIPara context here. Each is translated
// where it is used, through tr().
const char *const ReportFilter = QT_TRANSLATE_NOOP("MDIPara", "Text files (*.txt)");
const char *const NothingToDownload = QT_TRANSLATE_NOOP("MDIPara", "Upload parameters first, or open a parameters file");
const char *const KeyBusRefusal = QT_TRANSLATE_NOOP("MDIPara", "Parameters are not reachable over the keypad bus");

// Draws the orange dot used on row codes and tree groups that hold values not yet written to the
// drive.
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

// Gives the tooltip for an unwritten row's code cell, telling a value loaded from a file apart
// from one edited by hand.
QString originWords(ParaStore::Origin origin)
{
    return origin == ParaStore::Origin::File ? MDIPara::tr("Loaded from a file, not yet written to the drive")
                                             : MDIPara::tr("Edited, not yet written to the drive");
}

} // namespace

MDIPara::MDIPara(ComDis &dispatcher, SeriesCatalogue &series, QWidget *parent)
    : QMainWindow(parent)
    , m_dis(dispatcher)
    , m_series(series)
    , m_unwrittenMark(unwrittenMark())
    , m_watchMark(watchMark())
{
    // The transfer works on the document's store and reports back through the three connections
    // below.
    m_transfer = new ParaTransfer(m_dis, store(), this);
    connect(m_transfer, &ParaTransfer::progress, this, &MDIPara::ShowProgress);
    connect(m_transfer, &ParaTransfer::message, this, &MDIPara::ShowStatus);
    connect(m_transfer, &ParaTransfer::finished, this, &MDIPara::TransferEnded);
    // A run cut short by the program's exit is logged, not told in a box.
    connect(qApp, &QCoreApplication::aboutToQuit, this,
            [this] { disconnect(m_transfer, &ParaTransfer::finished, this, &MDIPara::TransferEnded); });

    // The progress bar stays hidden until ShowProgress first reports, and TransferEnded hides it
    // again.
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    statusBar()->addWidget(m_progress, 0);
    m_progress->hide();
    // This label on the right of the status bar shows how many rows wait for a download. updateUI
    // sets it.
    m_pending = new QLabel(this);
    m_pending->setObjectName(QStringLiteral("PendingRows"));
    statusBar()->addPermanentWidget(m_pending);
    m_source = new QLabel(this);
    m_source->setObjectName(QStringLiteral("ValuesSource"));
    m_source->setToolTip(tr("The series and the drive whose values the window shows"));
    m_source->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_source->setContentsMargins(6, 0, 6, 0);
    statusBar()->addPermanentWidget(m_source);

    // The group tree sits inside a toolbar docked on the left, so it can be moved like one.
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
    // Column widths in pixels, in the same order as the header labels.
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
    // Nothing is edited in the table itself. Changes go through the InputPara dialog on
    // double-click.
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

    // InitWatch adds its actions to the table, so the table must already exist at this point.
    InitToolBox();
    InitWatch();

    // The dialog has no parent, so it opens as a window of its own. The destructor deletes it.
    m_input = new InputPara(m_series.catalogue());
    connect(m_input, &InputPara::info, this, &MDIPara::getInputData);
    // A window of its own, not over the parameter window.
    m_compare = new ParaCompare();
    connect(m_compare, &ParaCompare::takeWanted, this,
            [this](const QVector<ParaFile::Value> &values, const QString &fileName) {
                // Values from a comparison are taken only while commState() reports CommIdle.
                // Otherwise the compare window is told the take was refused.
                if (commState() != CommIdle) {
                    m_compare->showTakeRefused();
                    return;
                }
                // The returned count is the number of rows now waiting for a download, used both
                // in the log and in the compare window's reply.
                const int waiting = TakeLoadedValues(values);
                WriteSysRecord(QStringLiteral("Compare: took %1 value(s) of %2; %3 row(s) wait for a download")
                                   .arg(values.size())
                                   .arg(fileName)
                                   .arg(waiting));
                m_compare->showTaken(values.size(), waiting);
            });

    connect(GroupTreeDis, &QTreeWidget::itemClicked, this, &MDIPara::on_GroupTreeDis_itemClicked);
    // A double-click, not a single click, opens the editor for that row.
    connect(MdiPara, &QTableWidget::cellDoubleClicked, this, &MDIPara::on_MdiPara_cellClicked);

    // The rows' marks follow a run every RefreshMs while the window shows;
    // otherwise the window changes only when told.
    RefreshTimer = new QTimer(this);
    // UpdateRefreshTimer starts this timer only while the window is visible and a transfer runs.
    RefreshTimer->setInterval(RefreshMs);
    connect(RefreshTimer, &QTimer::timeout, this, &MDIPara::RefUI);
    // The window takes another series when it is loaded; a run that holds
    // the store then takes it once the link is opened anew.
    connect(&m_series, &SeriesCatalogue::changed, this, &MDIPara::RefUI);
    // A new link can mean another drive, so RefUI calls SyncStore, which may switch the document
    // to it.
    connect(&m_dis, &ComDis::LinkReplaced, this, &MDIPara::RefUI);

    ShowSource();

    // SaveReportAs, on_PbOpenFile_clicked and on_PbCompare_clicked all ask for file names through
    // this function. An empty result means the dialog was cancelled.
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
    // Neither window was given a parent, so they are deleted here rather than with the window.
    delete m_compare;
    delete m_input;
}

void MDIPara::InitToolBox()
{
    QToolBar *box = CreateToolBox(this);

    // Each entry holds an object name, its text marked for translation but not yet translated, an
    // icon path and the slot its click runs.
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
        // The text is translated here, and the object name lets toolButton find the button later.
        QToolButton *button = AddToolBoxButton(box, QLatin1String(def.name), tr(def.text), QLatin1String(def.icon));
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        connect(button, &QToolButton::clicked, this, def.slot);
    }
}

QToolButton *MDIPara::toolButton(const QString &objectName) const
{
    // Gives the first child tool button with that object name, or nullptr when there is none.
    return findChild<QToolButton *>(objectName);
}

int MDIPara::GroupOfName(const QString &name)
{
    int group = 0;
    int index = 0;
    // Characters 1 and 2 of the tree text are read as the group number. For example, "P03 …" is
    // parsed as "03:00" and gives group 3. A name ParseCode rejects gives group 0.
    return ParaFile::ParseCode(name.mid(1, 2) + QStringLiteral(":00"), &group, &index) ? group : 0;
}

bool MDIPara::SyncStore()
{
    // A run fills the store it started with.
    if (m_transfer->running() || !m_document.sync(cat(), m_dis.driveName())) {
        // While a run holds the store, or when sync leaves it as it was, nothing below runs. The
        // source label is still refreshed.
        ShowSource();
        return false;
    }
    ShowSource();
    // Whatever the status said (an upload's "Upload OK") was of the values
    // just dropped.
    if (!m_document.source().series.isEmpty())
        ShowStatus(tr("Every row is unread: upload to read the values of %1").arg(sourceText()));
    // The watched rows belonged to the other catalogue; a read in flight
    // answers for them, not for these.
    m_watched.clear();
    // Setting the row to -1 makes WatchEnded drop the values of a read still in flight, because it
    // stores values only for read.row >= 0.
    m_watchQueue.clear();
    m_watchRead.row = -1;
    // A comparison shows the values just dropped, and its file's values are
    // read under the catalogue they were compared with: it is not offered
    // for taking into these.
    m_compare->hide();
    // With m_watched now empty, the watch timer stops and its queue is cleared.
    UpdateWatchTimer(isVisible());
    // The tree names the new series' groups at once.
    InitGroupParaUI(cat().GetDisGroupNames());
    return true;
}

QString MDIPara::sourceText() const
{
    const ParaDocument::Source &source = m_document.source();
    // Either part falls back to placeholder words when empty, for example "no series · " followed
    // by the drive's name.
    return (source.series.isEmpty() ? tr("no series") : source.series) + QStringLiteral(" · ") +
           (source.drive.isEmpty() ? tr("no drive") : source.drive);
}

void MDIPara::ShowSource()
{
    const QString text = sourceText();
    // SyncStore calls this every time, so an unchanged text leaves the label and the window title
    // alone.
    if (m_source->text() == text)
        return;
    m_source->setText(text);
    setWindowTitle(tr("Parameters") + QStringLiteral(" – ") + text);
}

void MDIPara::InitUI()
{
    // SyncStore may already rebuild the tree. It is rebuilt here regardless, and group 1 is shown.
    SyncStore();
    InitGroupParaUI(cat().GetDisGroupNames());
    ShowGroupPara(1);
}

void MDIPara::InitGroupParaUI(const QStringList &names)
{
    // Clearing drops the items together with their pending marks. updateUI, through
    // MarkPendingGroups, sets the marks again.
    GroupTreeDis->clear();
    GroupTreeDis->setHeaderLabel(tr("Parameters"));
    GroupTreeDis->setColumnCount(1);
    GroupTreeDis->setColumnWidth(0, 200);
    for (const QString &name : names)
        GroupTreeDis->addTopLevelItem(new QTreeWidgetItem(QStringList(name)));
}

// A click on a group the table refuses shows the current group again, which moves the tree's
// selection back to it.
void MDIPara::on_GroupTreeDis_itemClicked(QTreeWidgetItem *item, int)
{
    // A group the table cannot show leaves the tree marking the one it does.
    if (item && !ShowGroupPara(GroupOfName(item->text(0))))
        ShowGroupPara(m_shownGroup);
}

bool MDIPara::ShowGroupPara(int group)
{
    // The store is synced first, so the rows are filled from the current series.
    SyncStore();
    const int n = cat().GetGroupFuncNum(group);
    // A group that is unknown (-1) or longer than MaxGroupSize leaves the table untouched and
    // returns false.
    if (n == -1 || n > ParaFile::MaxGroupSize)
        return false;
    const Catalogue &cat = this->cat();
    // Setting the count trims or extends the table, so rows left over from a longer group
    // disappear.
    MdiPara->setRowCount(n);
    for (int index = 0; index < n; ++index) {
        const ParaFile::RowTexts texts = ParaFile::Texts(cat, store(), group, index);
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
    // The Memory texts were just written from Texts. This pass sets only flags, colours, fonts and
    // marks.
    updateUI(false);
    return true;
}

void MDIPara::SetTableItem(int row, int column, const QString &text, Qt::Alignment alignment)
{
    QTableWidgetItem *cell = MdiPara->item(row, column);
    // A missing cell is created, so callers can write any cell of an existing row.
    if (!cell) {
        cell = new QTableWidgetItem;
        MdiPara->setItem(row, column, cell);
    }
    cell->setText(text);
    // A three-line text, for example "a\nb\nc", gives 3 parts and sets the row to 40 px, and that
    // cell is left-aligned whatever alignment was asked for. The last cell written sets the row's
    // height.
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
    // A missing cell or an unparsable code gives -1. Otherwise the result is the catalogue's row
    // for the parsed group and index, which is also written to whichever output pointers are
    // given.
    if (!code || !ParaFile::ParseCode(code->text(), &g, &i))
        return -1;
    if (group)
        *group = g;
    if (index)
        *index = i;
    return cat().FindParaRow(g, i);
}

void MDIPara::updateUI(bool updateData)
{
    QFont normal = MdiPara->font();
    QFont bold = normal;
    bold.setBold(true);
    for (int row = 0; row < MdiPara->rowCount(); ++row) {
        QTableWidgetItem *code = MdiPara->item(row, ColCode);
        // The first row without a code cell ends the pass, and rows after it are not visited.
        if (!code)
            break;
        // Flags are set on every pass, so cells created elsewhere still cannot be edited in place.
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
        // The Memory text is rewritten only when asked to and when the store has the row.
        // Otherwise the cell keeps its earlier text.
        if (updateData && store().has(catalogueRow))
            memory->setText(ParaFile::MemoryText(cat(), store(), catalogueRow));
        QTableWidgetItem *deflt = cellAt(ColDefault);
        QTableWidgetItem *name = MdiPara->item(row, ColName);
        QTableWidgetItem *unit = MdiPara->item(row, ColUnit);
        // A row missing its name or unit cell keeps its flags but gets no colours or marks.
        if (!name || !unit)
            continue;
        name->setFlags(CellFlags);
        unit->setFlags(CellFlags);
        // A value never read is no difference from the default.
        const bool differs = store().known(catalogueRow) && memory->text() != deflt->text();
        // The shown texts are compared, not the values: "50.00" against "50.00" stays white.
        const QBrush background(differs ? Qt::lightGray : Qt::white);
        const bool unwritten = store().unwritten(catalogueRow);
        for (QTableWidgetItem *cell : {code, name, deflt, memory, unit}) {
            // Each property is set only when it differs, so a refresh with nothing new changes no
            // cell.
            if (cell->background() != background)
                cell->setBackground(background);
            if (cell->font().bold() != unwritten)
                cell->setFont(unwritten ? bold : normal);
        }
        // The code cell's icon and tooltip are switched together, only when the icon no longer
        // matches the row's unwritten state.
        if (unwritten != !code->icon().isNull()) {
            code->setIcon(unwritten ? m_unwrittenMark : QIcon());
            code->setToolTip(unwritten ? originWords(store().origin(catalogueRow)) : QString());
        }
        const bool isWatched = watched(catalogueRow);
        if (isWatched != !memory->icon().isNull())
            memory->setIcon(isWatched ? m_watchMark : QIcon());
        QString tip;
        if (isWatched) {
            tip = tr("Watched: read from the drive twice a second");
            // The unwritten value stays in the cell; the drive's is told here.
            if (unwritten && store().driveKnown(catalogueRow))
                tip += QLatin1Char('\n') +
                       tr("The drive holds %1")
                           .arg(ParaFile::OneLine(cat().FormatValue(
                               catalogueRow, double(store().driveValue(catalogueRow)))));
        }
        // The tooltip is empty for an unwatched row, which removes any earlier watch text.
        if (memory->toolTip() != tip)
            memory->setToolTip(tip);
    }
    const int waiting = store().unwrittenCount();
    // With no waiting rows the label is emptied rather than showing zero.
    m_pending->setText(waiting ? tr("%n row(s) wait for a download", nullptr, waiting) : QString());
    MarkPendingGroups();
}

// This runs from the refresh timer, from a series change, from a replaced link, on show and at the
// end of a run.
void MDIPara::RefUI()
{
    // Another series was loaded: its first group is shown.
    if (SyncStore() && GroupTreeDis->topLevelItemCount() > 0)
        ShowGroupPara(GroupOfName(GroupTreeDis->topLevelItem(0)->text(0)));
    // Only flags and marks are refreshed here. The Memory texts stay as they were.
    updateUI(false);
}

bool MDIPara::EditAllowed()
{
    // Edits are refused while a transfer runs, because the transfer owns the store.
    if (!m_transfer->running())
        return true;
    Notice::information(this, tr("NO"), tr("Wait until the upload or download ends, then edit the row again."));
    return false;
}

void MDIPara::getInputData(uint group, uint index, uint data)
{
    // The status shows the data both in decimal and in hexadecimal, before the edit is checked.
    ShowStatus(tr("Get Input data is") + tr(" Group is ") + QString::number(group) + tr(" Index is ") +
               QString::number(index) + tr(" Data is ") + QString::number(data) + tr(" 0X") +
               QString::number(data, 16));
    if (!EditAllowed())
        return;
    // The store is synced first, so the edit lands in the store of the current series and drive.
    SyncStore();
    // The unsigned data is reinterpreted as signed, so 0xFFFFFFFF is stored as -1. The table is
    // refreshed only when the edit is taken.
    if (m_document.edit(cat(), int(group), int(index), qint32(data)))
        updateUI(true);
}

void MDIPara::on_MdiPara_cellClicked(int row, int)
{
    int group = 0;
    int index = 0;
    const int catalogueRow = RowOf(row, &group, &index);
    // A row the store does not have, such as a placeholder or an unparsable row, opens no editor.
    if (!store().has(catalogueRow) || !EditAllowed())
        return;
    if (cat().IsRowReadOnly(catalogueRow)) {
        // The drive only shows it: there is nothing to edit.
        ShowStatus(tr("%1 is read-only: the drive only shows it").arg(ParaFile::Code(group, index)));
        return;
    }
    // A value never read starts from the default, which is what a drive
    // fresh from the factory holds.
    const qint32 value = store().known(catalogueRow)
                             ? store().value(catalogueRow)
                             : qint32(cat().VOrgValue.value(catalogueRow));
    // The dialog rounds the double back to an integer, so the stored integer value is kept
    // exactly.
    m_input->ShowPara(uint(group), uint(index), double(value));
}

void MDIPara::ShowStatus(const QString &text)
{
    statusBar()->showMessage(text);
}

void MDIPara::ShowProgress(int maximum, int value)
{
    // This runs on each progress report, so the refresh timer starts as soon as a run reports.
    UpdateRefreshTimer();
    m_progress->setMaximum(maximum);
    m_progress->setValue(value);
    m_progress->show();
}

const Catalogue &MDIPara::cat() const
{
    return m_series.catalogue();
}

QString MDIPara::GroupName(int group) const
{
    const Catalogue &cat = this->cat();
    const int position = cat.GetGroupOffset(group);
    // When the catalogue has no name at that offset, a plain "group N" is used.
    return position >= 0 && position < cat.LGroupName.size() ? cat.LGroupName.at(position)
                                                              : QStringLiteral("group %1").arg(group);
}

// ---------------------------------------------------------------------------
// Upload and download: the transfer runs them; the window asks first and
// tells the outcome.

bool MDIPara::LinkServesParameters(bool write)
{
    // Only the keypad bus protocol is refused. The refusal goes to the status bar and to the log,
    // prefixed Upload or Download.
    if (m_dis.protocol() != ComDis::KeyBusProtocol)
        return true;
    ShowStatus(tr(KeyBusRefusal));
    WriteSysRecord((write ? QStringLiteral("Download: ") : QStringLiteral("Upload: ")) + QLatin1String(KeyBusRefusal));
    return false;
}

QVector<int> MDIPara::TreeGroups() const
{
    // Group numbers come in tree order. A name that does not parse counts as group 0.
    QVector<int> groups;
    for (int i = 0; i < GroupTreeDis->topLevelItemCount(); ++i)
        groups << GroupOfName(GroupTreeDis->topLevelItem(i)->text(0));
    return groups;
}

void MDIPara::DealComm()
{
    // Each call lets the transfer advance its run by polling.
    m_transfer->poll();
}

void MDIPara::on_pbReadAll_clicked()
{
    // A click during a run is ignored without a message.
    if (m_transfer->running() || !LinkServesParameters(false))
        return;
    SyncStore();
    // Only what the upload reads can be replaced: the groups of the tree.
    const int waiting = m_document.unwrittenIn(cat(), TreeGroups());
    if (waiting > 0) {
        const int answer = Notice::question(
            this, tr("Upload parameters"),
            tr("%n edited or loaded value(s) are not written to the drive yet.\n"
               "Replace them with the drive's values?\n\n"
               "Yes: upload and replace them.  Cancel: keep them and do not upload.",
               nullptr, waiting),
            Notice::Yes | Notice::Cancel);
        // Any answer other than Yes, including closing the box, keeps the values and cancels the
        // upload.
        if (answer != Notice::Yes) {
            ShowStatus(tr("Upload cancelled: the unwritten values are kept"));
            WriteSysRecord(QStringLiteral("Upload cancelled: %1 unwritten value(s) kept").arg(waiting));
            return;
        }
        WriteSysRecord(QStringLiteral("Upload replaces %1 unwritten value(s)").arg(waiting));
    }
    // Each group travels with its tree text, for use in the transfer's own messages.
    QVector<ParaTransfer::Group> groups;
    for (int i = 0; i < GroupTreeDis->topLevelItemCount(); ++i) {
        const QString name = GroupTreeDis->topLevelItem(i)->text(0);
        groups.append({GroupOfName(name), name});
    }
    // The upload returns at once. Its result arrives through TransferEnded.
    m_transfer->upload(cat(), groups);
}

void MDIPara::on_PbDownLoad_clicked()
{
    if (m_transfer->running() || !LinkServesParameters(true))
        return;
    SyncStore();
    // A group with no value that was read, edited or loaded is refused, both in the status bar and
    // in a box.
    if (m_document.knownIn(cat(), m_shownGroup) == 0) {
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
    m_transfer->download(cat(), m_shownGroup);
}

void MDIPara::on_PbDownLoadAll_clicked()
{
    if (m_transfer->running() || !LinkServesParameters(true))
        return;
    SyncStore();
    int skipped = 0;
    // Rows of groups not shown, or read-only rows, are left out and counted in skipped. They
    // appear only in the log.
    const QVector<ParaRow> rows = m_document.unwrittenRows(cat(), &skipped);
    if (skipped > 0)
        WriteSysRecord(QStringLiteral("Download of all changed rows: %1 row(s) of groups not shown or read-only "
                                      "are not written")
                           .arg(skipped));
    // When nothing waits, nothing is sent, and the user is told both in the status bar and in a
    // box.
    if (rows.isEmpty()) {
        const QString text = tr("No row waits for a download");
        ShowStatus(text);
        Notice::information(this, tr("NO"), text);
        return;
    }
    m_transfer->downloadAll(cat(), rows);
}

void MDIPara::TransferEnded(const ParaTransfer::Outcome &outcome)
{
    // After a lost link the values read so far stay stored but are not shown:
    // the table keeps showing what was last confirmed.
    UpdateRefreshTimer();
    // A series loaded during the run is taken now.
    RefUI();
    // Only a completed run rewrites the Memory texts from the store.
    if (outcome.completed)
        updateUI(true);
    m_progress->hide();
    ShowStatus(outcome.status.screen);
    // A run that did not complete ends here, with a warning box except for an upload.
    if (!outcome.completed) {
        // An upload that lost its link says so in the status bar only.
        if (outcome.kind != ParaTransfer::Upload)
            Notice::warning(this, tr("NO"), outcome.status.screen);
        return;
    }
    switch (outcome.kind) {
    case ParaTransfer::Upload:
        // For example: "Upload incomplete: 2 of 12 group(s) could not be read", followed by one
        // line per unread group.
        if (!outcome.unread.isEmpty())
            Notice::warning(this, tr("NO"),
                            tr("Upload incomplete: %1 of %2 group(s) could not be read.\n\n")
                                    .arg(outcome.unread.size())
                                    .arg(outcome.groups) +
                                ParaWords::join(outcome.unread, QStringLiteral("\n")).screen);
        break;
    case ParaTransfer::Download:
        // Rows the drive refused are listed together with the name of the group that was written.
        if (!outcome.refused.isEmpty())
            Notice::warning(this, tr("NO"),
                            tr("The drive refused %1 row(s) of %2; they keep their unwritten values:\n\n")
                                    .arg(outcome.refused.size())
                                    .arg(GroupName(outcome.group)) +
                                ParaWords::join(outcome.refused, QStringLiteral("\n")).screen);
        break;
    case ParaTransfer::DownloadAll:
        // Download-all shows an information box when there are no details, and a warning box
        // listing them otherwise.
        if (outcome.details.isEmpty())
            Notice::information(this, tr("Yes"), outcome.status.screen);
        else
            Notice::warning(this, tr("NO"), outcome.status.screen + QStringLiteral("\n\n") +
                                                ParaWords::join(outcome.details, QStringLiteral("\n")).screen);
        break;
    case ParaTransfer::Idle:
        break;
    }
}

void MDIPara::MarkPendingGroups()
{
    const Catalogue &cat = this->cat();
    for (int i = 0; i < GroupTreeDis->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = GroupTreeDis->topLevelItem(i);
        const int group = GroupOfName(item->text(0));
        int waiting = 0;
        // When the store has no unwritten row, the per-row scan is skipped and every group counts
        // 0.
        if (store().unwrittenCount() > 0) {
            const int n = cat.GetGroupFuncNum(group);
            // A group the catalogue does not know gives -1, so the loop does not run and the group
            // counts 0.
            for (int index = 0; index < n; ++index)
                waiting += store().unwritten(cat.FindParaRow(group, index)) ? 1 : 0;
        }
        // The icon changes only when the group's pending state no longer matches it.
        if ((waiting > 0) != !item->icon(0).isNull())
            item->setIcon(0, waiting > 0 ? m_unwrittenMark : QIcon());
        const QString tip = waiting > 0 ? tr("%n row(s) wait for a download", nullptr, waiting) : QString();
        if (item->toolTip(0) != tip)
            item->setToolTip(0, tip);
    }
}

// ---------------------------------------------------------------------------
// Reports, and reading either of them back.

void MDIPara::on_PbSavetoFile_clicked()
{
    // Both save buttons go through SaveReportAs with a name proposed from the series and the
    // layout.
    SaveReportAs(ParaFile::ParaLayout, ProposedName(ParaFile::ParaLayout));
}

void MDIPara::on_PbSavetoData_clicked()
{
    SaveReportAs(ParaFile::DataLayout, ProposedName(ParaFile::DataLayout));
}

QString MDIPara::ProposedName(ParaFile::Layout layout) const
{
    return ParaDocument::proposedName(cat().series(), layout);
}

bool MDIPara::confirmDiscard(const QString &reason)
{
    const int waiting = store().unwrittenCount();
    // With nothing unwritten there is nothing to lose, so the caller goes on without asking.
    if (waiting == 0)
        return true;
    const int answer = Notice::question(
        this, tr("Unwritten rows"),
        tr("%n row(s) are edited or loaded but not written to the drive.", nullptr, waiting) + QLatin1Char(' ') +
            reason + QStringLiteral("\n\n") +
            tr("Save: keep them in a data file first.  Discard: drop them.  Cancel: go back."),
        Notice::Save | Notice::Discard | Notice::Cancel);
    // Discard drops the values at once and refreshes the table, before the caller goes on.
    if (answer == Notice::Discard) {
        WriteSysRecord(QStringLiteral("%1 unwritten value(s) discarded: %2").arg(waiting).arg(reason));
        // Gone now, whatever comes next: a discarded value must never reach
        // a drive.
        m_document.discardUnwritten();
        updateUI(true);
        return true;
    }
    // Save lets the caller go on only if the data file was written. A cancelled or failed save
    // falls through to the refusal below.
    if (answer == Notice::Save && SaveReportAs(ParaFile::DataLayout, ProposedName(ParaFile::DataLayout)))
        return true;
    WriteSysRecord(QStringLiteral("%1 unwritten value(s) kept, not gone on: %2").arg(waiting).arg(reason));
    return false;
}

bool MDIPara::confirmDriveChange(const QString &series, const QString &drive)
{
    SyncStore();
    const ParaDocument::Source &now = m_document.source();
    // An empty current series or drive never counts as different, so a first load asks nothing.
    // The series is checked before the drive.
    const bool otherSeries = !now.series.isEmpty() && series != now.series;
    const bool otherDrive = !now.drive.isEmpty() && drive != now.drive;
    if (otherSeries)
        return confirmDiscard(tr("Loading the series %1 drops them.").arg(series));
    if (otherDrive)
        return confirmDiscard(tr("Another drive (%1) drops them.").arg(drive));
    return true;
}

bool MDIPara::ReportsAllowed()
{
    // Reading a file would change the values an upload or download is moving.
    if (!m_transfer->running())
        return true;
    // The message box has no parent, so it is not tied to this window.
    Notice::information(nullptr, tr("NO"), tr("Wait until the upload or download ends!"));
    return false;
}

bool MDIPara::SaveReportAs(ParaFile::Layout layout, const QString &proposed)
{
    if (!ReportsAllowed())
        return false;
    const QString fileName = m_askFileName(true, proposed);
    // A cancelled file dialog ends the save quietly and returns false.
    if (fileName.isEmpty())
        return false;
    // An earlier backup is replaced only when the user says so.
    if (QFileInfo(fileName).isFile() &&
        Notice::question(this, tr("Save"), tr("%1 already exists.\nReplace it?").arg(fileName),
                         Notice::Yes | Notice::Cancel) != Notice::Yes)
        return false;
    // SaveReport has already reported a failure, so only a successful save is announced here.
    if (!SaveReport(layout, fileName))
        return false;
    Notice::information(nullptr, tr("Yes"), tr("Save all para to ") + fileName);
    return true;
}

bool MDIPara::SaveReport(ParaFile::Layout layout, const QString &fileName)
{
    // The document is synced before saving, and the link's station and name are recorded in the
    // file.
    SyncStore();
    QString error;
    ParaFile::Source source;
    source.station = m_dis.Station();
    source.link = m_dis.LinkName();
    if (m_document.save(cat(), layout, fileName, &error, source))
        return true;
    // The error text from save is shown under the file name.
    Notice::information(nullptr, tr("NO"), tr("Can not save %1:\n%2").arg(fileName, error));
    return false;
}

void MDIPara::on_PbOpenFile_clicked()
{
    if (!ReportsAllowed())
        return;
    const QString fileName = m_askFileName(false, QString());
    if (fileName.isEmpty())
        return;
    QStringList notes;
    const int taken = LoadReport(fileName, &notes);
    // A negative count means LoadReport has already shown the error, so nothing more is said.
    if (taken >= 0)
        Notice::information(nullptr, tr("Yes"),
                            tr("Load %1 para from ").arg(taken) + fileName +
                                (notes.isEmpty() ? QString() : QStringLiteral("\n\n") + notes.join(QLatin1Char('\n'))));
}

void MDIPara::on_PbCompare_clicked()
{
    if (!ReportsAllowed())
        return;
    const QString fileName = m_askFileName(false, QString());
    if (fileName.isEmpty())
        return;
    SyncStore();
    ParaDocument::Comparison comparison;
    QString error;
    // A file that cannot be read is reported here, and the compare window is not shown.
    if (!m_document.compare(cat(), fileName, &comparison, &error)) {
        Notice::information(nullptr, tr("NO"),
                            tr("Can not read parameters file ") + fileName + QStringLiteral(":\n") + error);
        return;
    }
    m_compare->Show(comparison);
    // The compare window has no parent, so it is shown and raised on its own.
    m_compare->show();
    m_compare->raise();
}

int MDIPara::LoadReport(const QString &fileName, QStringList *notes)
{
    SyncStore();
    QString error;
    const int taken = m_document.load(cat(), fileName, &error, notes);
    // A negative count means the file could not be read. The error is shown here and -1 is passed
    // on.
    if (taken < 0) {
        Notice::information(nullptr, tr("NO"),
                            tr("Can not read parameters file ") + fileName + QStringLiteral(":\n") + error);
        return -1;
    }
    ShowTaken();
    return taken;
}

int MDIPara::TakeLoadedValues(const QVector<ParaFile::Value> &values)
{
    // The values go into the document, then the table and status bar show how many rows now wait.
    m_document.take(values);
    return ShowTaken();
}

int MDIPara::ShowTaken()
{
    updateUI(true);
    const int waiting = store().unwrittenCount();
    // The count is shown even when it is zero, and it is returned to the caller.
    ShowStatus(tr("%n row(s) wait for a download", nullptr, waiting));
    return waiting;
}

// ---------------------------------------------------------------------------
// Watched rows: read again while the window shows, between the transfers.

void MDIPara::InitWatch()
{
    // Both actions appear in the table's context menu, because its policy is set to
    // ActionsContextMenu below.
    m_watchOn = new QAction(tr("Watch"), MdiPara);
    m_watchOn->setObjectName(QStringLiteral("WatchRows"));
    m_watchOff = new QAction(tr("Stop watching"), MdiPara);
    m_watchOff->setObjectName(QStringLiteral("StopWatchingRows"));
    connect(m_watchOn, &QAction::triggered, this, [this] { WatchSelected(true); });
    connect(m_watchOff, &QAction::triggered, this, [this] { WatchSelected(false); });
    MdiPara->addAction(m_watchOn);
    MdiPara->addAction(m_watchOff);
    MdiPara->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Each selection change enables or disables the two actions.
    connect(MdiPara, &QTableWidget::itemSelectionChanged, this, &MDIPara::UpdateWatchActions);
    UpdateWatchActions();

    m_watchTimer = new QTimer(this);
    // Every WatchMs the timer starts a new pass over the watched rows, unless the last pass is
    // still running.
    m_watchTimer->setInterval(WatchMs);
    connect(m_watchTimer, &QTimer::timeout, this, &MDIPara::WatchTick);
}

void MDIPara::WatchSelected(bool on)
{
    // A selection may hold several cells of one row, so each row is collected only once.
    QVector<int> rows;
    for (const QTableWidgetItem *item : MdiPara->selectedItems()) {
        if (!rows.contains(item->row()))
            rows << item->row();
    }
    for (int row : qAsConst(rows)) {
        int group = 0;
        int index = 0;
        // Rows without a parsable code are skipped.
        if (RowOf(row, &group, &index) >= 0)
            setWatched(group, index, on);
    }
}

void MDIPara::setWatched(int group, int index, bool on)
{
    SyncStore();
    const int row = cat().FindParaRow(group, index);
    // A row missing from the store, or already in the asked state, changes nothing and is not
    // logged.
    if (!store().has(row) || watched(row) == on)
        return;
    // m_watched is keyed by catalogue row and keeps the group and index used to read that row.
    if (on)
        m_watched.insert(row, {group, index});
    else
        m_watched.remove(row);
    WriteSysRecord(QStringLiteral("%1 %2").arg(on ? QStringLiteral("Watch") : QStringLiteral("Stop watching"),
                                               ParaFile::Code(group, index)));
    UpdateWatchActions();
    updateUI(false);
    // The timer's earlier state is noted, so only a newly started timer reads at once.
    const bool wasRunning = m_watchTimer->isActive();
    UpdateWatchTimer(isVisible());
    // The first value comes at once, not a tick later.
    if (on && !wasRunning && m_watchTimer->isActive())
        WatchTick();
}

void MDIPara::UpdateWatchActions()
{
    // A mixed selection enables both actions, and an empty selection disables both.
    bool anyWatched = false;
    bool anyNot = false;
    for (const QTableWidgetItem *item : MdiPara->selectedItems()) {
        const int row = RowOf(item->row());
        if (!store().has(row))
            continue;
        (watched(row) ? anyWatched : anyNot) = true;
    }
    m_watchOn->setEnabled(anyNot);
    m_watchOff->setEnabled(anyWatched);
}

void MDIPara::showEvent(QShowEvent *event)
{
    // On show the table catches up and the watch timer restarts if any row is watched.
    QMainWindow::showEvent(event);
    // What changed while hidden (a series loaded, a run's rows) shows now.
    RefUI();
    UpdateWatchTimer(true);
    UpdateRefreshTimer();
}

void MDIPara::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    // While hidden, watched rows are not read and the refresh timer stops.
    UpdateWatchTimer(false);
    UpdateRefreshTimer();
}

void MDIPara::UpdateRefreshTimer()
{
    // The refresh timer runs only while the window is visible and a transfer runs.
    if (isVisible() && m_transfer->running()) {
        if (!RefreshTimer->isActive())
            RefreshTimer->start();
        return;
    }
    RefreshTimer->stop();
}

void MDIPara::UpdateWatchTimer(bool visible)
{
    // The watch timer runs only while visible and with at least one watched row. Stopping it also
    // drops rows still queued, though a read in flight still ends in WatchEnded.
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
    if (m_watchRead.reply || !m_watchQueue.isEmpty())
        return;
    // Each pass queues every watched row once.
    m_watchQueue = m_watched.keys().toVector();
    WatchNext();
}

void MDIPara::WatchNext()
{
    // Transfers own the store while they run: the tick is skipped.  Another
    // window's request only makes the watch's wait its turn.
    if (m_watchQueue.isEmpty() || m_transfer->running() || m_dis.protocol() == ComDis::KeyBusProtocol) {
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
    // Group and index are narrowed to 8 bits for the request.
    ParamReply *reply = m_dis.read(quint8(at.group), quint8(at.index), count);
    // Ours until it has been answered; gone with the window.
    reply->setParent(this);
    // Only the current reply, its first row and its count are remembered, so WatchEnded can match
    // the answer to the rows.
    m_watchRead = {reply, first, count};
    connect(reply, &ParamReply::finished, this, &MDIPara::WatchEnded);
}

void MDIPara::WatchEnded()
{
    auto *reply = qobject_cast<ParamReply *>(sender());
    // Any reply that is not the one now awaited is ignored.
    if (!reply || reply != m_watchRead.reply)
        return;
    const WatchRead read = m_watchRead;
    m_watchRead = WatchRead();
    // The reply is deleted later, so it can still be read below in this call.
    reply->deleteLater();
    // A transfer started meanwhile owns the store; a read the link could not
    // take or that went unanswered ends the pass.
    if (m_transfer->running() || reply->error() == ParamReply::NotSent || reply->error() == ParamReply::NoAnswer) {
        m_watchQueue.clear();
        return;
    }
    // A row the drive will not read out is left as it is.
    if (reply->ok() && read.row >= 0) {
        // Values land on consecutive catalogue rows from read.row, up to the smaller of count and
        // the number of values returned.
        for (int k = 0; k < read.count && k < reply->values().size(); ++k)
            store().takeDriveValue(read.row + k, qint32(reply->values().at(k)));
        updateUI(true);
    }
    // The next chunk is read. An empty queue ends the pass until the next tick.
    WatchNext();
}
