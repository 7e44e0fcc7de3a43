/*
 * Shows every frame the links capture in a table, with counters of what went wrong. ComMonitor
 * turns capture in FrameLog on only while the window is shown and not paused. A 100 ms timer then
 * calls Refresh, which takes the frames newer than m_taken into m_incoming and hands them to
 * FrameTableModel::append; append keeps at most FrameLog::Capacity rows by dropping the oldest.
 * Rows are decoded only when drawn or saved, through text. Pausing or hiding stops the timer,
 * shows what was already captured and gives the log's ring back; Save refreshes first and then
 * writes counters and rows to a file.
 */
#include "commonitor.h"

#include "framedecode.h"
#include "notice.h"

#include <QBrush>
#include <QDateTime>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QTableView>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The three tables are read by counter index: entry c of the names, object names and tips all
// describe FrameLog counter c, so their order must match FrameLog's counter order.
// QT_TRANSLATE_NOOP only marks the texts for translation in the ComMonitor context: tr translates
// them on screen, while SaveTo writes the untranslated names.
const char *const CounterNames[FrameLog::CounterCount] = {
    QT_TRANSLATE_NOOP("ComMonitor", "Requests"),
    QT_TRANSLATE_NOOP("ComMonitor", "Replies"),
    QT_TRANSLATE_NOOP("ComMonitor", "Time-outs"),
    QT_TRANSLATE_NOOP("ComMonitor", "CRC errors"),
    QT_TRANSLATE_NOOP("ComMonitor", "Exceptions"),
    QT_TRANSLATE_NOOP("ComMonitor", "Re-sends"),
    QT_TRANSLATE_NOOP("ComMonitor", "Other station dropped"),
    QT_TRANSLATE_NOOP("ComMonitor", "Late answers dropped"),
    QT_TRANSLATE_NOOP("ComMonitor", "Stray bytes dropped"),
    QT_TRANSLATE_NOOP("ComMonitor", "Bytes skipped before an answer"),
};
// Object names for the counter labels, in the same order as CounterNames.
const char *const CounterObjects[FrameLog::CounterCount] = {
    "lbRequests", "lbReplies", "lbTimeOuts", "lbCrcErrors", "lbExceptions", "lbResends", "lbOtherStation", "lbLateAnswers", "lbStrayBytes",
    "lbSkippedBytes",
};
const char *const CounterTips[FrameLog::CounterCount] = {
    QT_TRANSLATE_NOOP("ComMonitor", "New requests written to the line (re-sends not included)"),
    QT_TRANSLATE_NOOP("ComMonitor", "Complete answers from the addressed station with a good CRC, refusals included"),
    QT_TRANSLATE_NOOP("ComMonitor", "Requests that got no complete answer in time"),
    QT_TRANSLATE_NOOP("ComMonitor", "Answers whose CRC or checksum was wrong"),
    QT_TRANSLATE_NOOP("ComMonitor", "Answers in which the drive refused the request (Modbus exception, CAN error report)"),
    QT_TRANSLATE_NOOP("ComMonitor", "Requests written again after a time-out or a CRC error"),
    QT_TRANSLATE_NOOP("ComMonitor", "Valid frames from another station on the line, dropped while waiting for ours"),
    QT_TRANSLATE_NOOP("ComMonitor", "Answers that came after their time-out or answer an earlier request, dropped so that "
                                    "no value lands in the wrong place"),
    QT_TRANSLATE_NOOP("ComMonitor", "Bytes that arrived while no request waited for them (late answers, noise), dropped"),
    QT_TRANSLATE_NOOP("ComMonitor", "Bytes before an answer that cannot begin it (line noise at turn-around, the rest of "
                                    "a late answer), skipped to find the answer's start"),
};

} // namespace

int FrameTableModel::rowCount(const QModelIndex &parent) const
{
    // The model is flat: only the invisible root has rows, one per frame held.
    return parent.isValid() ? 0 : int(m_frames.size());
}

int FrameTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString FrameTableModel::text(int row, int column) const
{
    // Callers keep row below rowCount, as data and SaveTo do. Time is held in microseconds and
    // shown in milliseconds with one decimal, so timeUs 12345 shows as "12.3".
    const CapturedFrame &f = m_frames[size_t(row)];
    switch (column) {
    case TimeColumn: return QString::number(double(f.timeUs) / 1000.0, 'f', 1);
    case LinkColumn: return framedecode::linkText(f);
    case DirectionColumn: return framedecode::directionText(f);
    case BytesColumn: return framedecode::hexBytes(f);
    case DecodedColumn: return framedecode::describe(f);
    default: return QString();
    }
}

QVariant FrameTableModel::data(const QModelIndex &index, int role) const
{
    // An index past the end, for instance one left over after append dropped rows, gives an empty
    // value instead of reading outside the deque.
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    // Long frames do not fit their column: the whole of it on hovering.
    if (role == Qt::ToolTipRole && (index.column() == BytesColumn || index.column() == DecodedColumn))
        return text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole && index.column() == TimeColumn)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    // Requests and answers apart at a glance.
    if (role == Qt::BackgroundRole && m_frames[size_t(index.row())].direction == CapturedFrame::Received)
        return QBrush(QColor(0xEE, 0xF4, 0xFF));
    return QVariant();
}

QVariant FrameTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case TimeColumn: return tr("Time (ms)");
    case LinkColumn: return tr("Link");
    case DirectionColumn: return tr("Dir");
    case BytesColumn: return tr("Bytes");
    case DecodedColumn: return tr("Decoded");
    default: return QVariant();
    }
}

void FrameTableModel::append(const std::vector<CapturedFrame> &frames)
{
    if (frames.empty())
        return;
    // Worked example with a capacity of 100: holding 90 rows and given a batch of 30, skip is 0,
    // incoming is 30 and drop is 20. Rows 0 to 19 go first, then 30 rows are added at row 70,
    // leaving 100. Given a batch of 130, skip is 30 and all 90 held rows are dropped.
    const size_t limit = size_t(FrameLog::Capacity);
    // Of a batch larger than the bound only its newest frames stay.
    const size_t skip = frames.size() > limit ? frames.size() - limit : 0;
    const size_t incoming = frames.size() - skip;
    // The min keeps drop no larger than the rows held, so the erase never passes the end of the
    // deque.
    const size_t drop = std::min(m_frames.size(), m_frames.size() + incoming > limit ? m_frames.size() + incoming - limit : 0);
    if (drop > 0) {
        // Rows are removed and announced before the insert, as Qt models require, so views and
        // selections shift up before the new rows appear.
        beginRemoveRows(QModelIndex(), 0, int(drop) - 1);
        m_frames.erase(m_frames.begin(), m_frames.begin() + std::ptrdiff_t(drop));
        endRemoveRows();
    }
    // first is taken after the drop, so the inserted rows are numbered from the shortened list.
    const int first = int(m_frames.size());
    beginInsertRows(QModelIndex(), first, first + int(incoming) - 1);
    m_frames.insert(m_frames.end(), frames.begin() + std::ptrdiff_t(skip), frames.end());
    endInsertRows();
}

void FrameTableModel::clear()
{
    // A reset sends one signal for the whole list instead of a removal for every row.
    beginResetModel();
    m_frames.clear();
    endResetModel();
}

ComMonitor::ComMonitor(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("ComMonitor"));
    setWindowTitle(tr("Communication Monitor"));
    resize(1100, 560);

    auto *buttons = new QHBoxLayout;
    m_pause = new QPushButton(tr("Pause"), this);
    m_pause->setObjectName(QStringLiteral("pBPause"));
    auto *clear = new QPushButton(tr("Clear"), this);
    clear->setObjectName(QStringLiteral("pBClear"));
    auto *save = new QPushButton(tr("Save…"), this);
    save->setObjectName(QStringLiteral("pBSave"));
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("lbState"));
    buttons->addWidget(m_pause);
    buttons->addWidget(clear);
    buttons->addWidget(save);
    buttons->addSpacing(12);
    buttons->addWidget(m_state, 1);

    auto *counters = new QHBoxLayout;
    // One framed label per counter, with its translated tip; showCounts fills in the text.
    for (int c = 0; c < FrameLog::CounterCount; ++c) {
        m_counters[c] = new QLabel(this);
        m_counters[c]->setObjectName(QString::fromLatin1(CounterObjects[c]));
        m_counters[c]->setToolTip(tr(CounterTips[c]));
        m_counters[c]->setFrameShape(QFrame::StyledPanel);
        counters->addWidget(m_counters[c]);
    }
    counters->addStretch(1);

    m_model = new FrameTableModel(this);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("tVFrames"));
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setWordWrap(false);
    m_view->verticalHeader()->hide();
    // Ten thousand rows of one height: the view never measures them.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A fixed height from the font plus 4 pixels for every row.
    m_view->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_view->setColumnWidth(FrameTableModel::TimeColumn, 90);
    m_view->setColumnWidth(FrameTableModel::LinkColumn, 60);
    m_view->setColumnWidth(FrameTableModel::DirectionColumn, 36);
    m_view->setColumnWidth(FrameTableModel::BytesColumn, 400);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(counters);
    layout->addWidget(m_view, 1);

    connect(m_pause, &QPushButton::clicked, this, &ComMonitor::on_pBPause_clicked);
    connect(clear, &QPushButton::clicked, this, &ComMonitor::on_pBClear_clicked);
    connect(save, &QPushButton::clicked, this, &ComMonitor::on_pBSave_clicked);

    // The timer is not started here; updateCapture starts it once the window is shown and not
    // paused.
    m_refresh = new QTimer(this);
    m_refresh->setInterval(RefreshMs);
    connect(m_refresh, &QTimer::timeout, this, &ComMonitor::Refresh);

    // By default a save dialog asks for the name. setFileNameAsker can replace it, so
    // on_pBSave_clicked can run without a dialog.
    m_askFileName = [this](const QString &proposed) {
        return QFileDialog::getSaveFileName(this, tr("Save traffic"), proposed, tr("Text files (*.txt);;All files (*)"));
    };
    // Called once so the labels show their counts before the first refresh.
    showCounts();
}

ComMonitor::~ComMonitor()
{
    // No window remains to take frames, so capture stops and the ring is given back.
    FrameLog::instance().setCapturing(false);
    FrameLog::instance().release();
}

void ComMonitor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateCapture();
}

void ComMonitor::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateCapture();
}

void ComMonitor::updateCapture()
{
    // The only place that decides capture, and both conditions count: shown, and not paused.
    const bool on = isVisible() && !m_paused;
    FrameLog::instance().setCapturing(on);
    if (on)
        m_refresh->start();
    else
        m_refresh->stop();
    // What came before the pause or the hiding is still to be shown.
    Refresh();
    if (!on) {
        // Nothing comes until the capture starts again: the ring and the
        // room to take from it (some 6 MB) are given back.
        FrameLog::instance().release();
        // clear would keep the capacity. Swapping with an empty vector frees it, and takingBytes
        // then reports zero.
        std::vector<CapturedFrame>().swap(m_incoming);
    }
}

void ComMonitor::Refresh()
{
    m_incoming.clear();
    // takeSince adds the frames after the m_taken mark to m_incoming and returns the new mark,
    // which the next call passes back.
    m_taken = FrameLog::instance().takeSince(m_taken, &m_incoming);
    if (!m_incoming.empty()) {
        QScrollBar *bar = m_view->verticalScrollBar();
        // Follow the newest frames unless the user scrolled back to read.
        const bool follow = bar->value() == bar->maximum();
        m_model->append(m_incoming);
        if (follow)
            m_view->scrollToBottom();
    }
    showCounts();
}

void ComMonitor::showCounts()
{
    const FrameLog::Counts counts = FrameLog::instance().counts();
    for (int c = 0; c < FrameLog::CounterCount; ++c)
        m_counters[c]->setText(QStringLiteral("%1: %2").arg(tr(CounterNames[c])).arg(counts[size_t(c)]));
    // The state line gives the rows held against the bound and, while paused, says so in front.
    const QString kept = tr("%1 frames (the last %2 are kept)").arg(m_model->rowCount()).arg(FrameLog::Capacity);
    m_state->setText(m_paused ? tr("Paused") + QStringLiteral(" - ") + kept : kept);
}

void ComMonitor::on_pBPause_clicked()
{
    // Each click flips the pause. The flip is logged, and updateCapture then starts or stops
    // capture to match.
    m_paused = !m_paused;
    m_pause->setText(m_paused ? tr("Resume") : tr("Pause"));
    WriteSysRecord(m_paused ? QStringLiteral("ComMonitor: paused") : QStringLiteral("ComMonitor: capturing"));
    updateCapture();
}

void ComMonitor::on_pBClear_clicked()
{
    FrameLog::instance().clear();
    // m_taken goes back to 0 together with the log's clear and the model's, so all three start
    // over at the same point.
    m_taken = 0;
    m_model->clear();
    showCounts();
}

void ComMonitor::on_pBSave_clicked()
{
    const QString name = m_askFileName(QStringLiteral("ComMonitor.txt"));
    if (!name.isEmpty())
        SaveTo(name);
}

bool ComMonitor::SaveTo(const QString &fileName)
{
    // The counters are live; the list is brought up to them first, so the
    // file's rows and counts tell the same story.
    Refresh();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves any earlier file as it was.
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        QTextStream out(&file);
        // The file holds a line with the save time, one line of counters ("Requests 5, Replies 4,
        // ..."), a tab-separated heading, and then one tab-separated line per row, built from the
        // same text as the table.
        out << "Communication monitor, saved " << QDateTime::currentDateTime().toString(Qt::ISODate) << '\n';
        const FrameLog::Counts counts = FrameLog::instance().counts();
        for (int c = 0; c < FrameLog::CounterCount; ++c)
            out << (c ? ", " : "") << CounterNames[c] << ' ' << counts[size_t(c)];
        out << '\n' << "time ms\tlink\tdir\tbytes\tdecoded\n";
        for (int row = 0; row < m_model->rowCount(); ++row) {
            for (int column = 0; column < FrameTableModel::ColumnCount; ++column)
                out << (column ? "\t" : "") << m_model->text(row, column);
            out << '\n';
        }
        out.flush();
        // The stream status is checked too, so a write that failed before commit is not reported
        // as saved.
        if (out.status() == QTextStream::Ok && file.commit()) {
            WriteSysRecord(QStringLiteral("ComMonitor: saved %1 frames to %2").arg(m_model->rowCount()).arg(fileName));
            return true;
        }
    }
    // Reached when open, the stream or commit failed. The file's errorString says why; it is
    // logged and shown in a box, and the result is false.
    const QString why = file.errorString();
    WriteSysRecord(QStringLiteral("ComMonitor: could not save %1: %2").arg(fileName, why));
    Notice::critical(this, QStringLiteral("Error"), tr("Could not save %1:\n%2").arg(fileName, why));
    return false;
}
