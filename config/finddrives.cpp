/*
 * Sweeps one serial device for drives that answer and lets the user pick one. start checks the
 * three edits with DriveScan's parsers, then runs a DriveScan on the BackgroundJob. The scan's
 * found, progress and note callbacks post closures back through the job, so onFound, onProgress
 * and onNote change widgets on the dialog's thread. The job's finished signal reaches onEnded,
 * which reads the outcome the sweep left in m_scanOk and m_scanError. m_cancelFlag is shared with
 * the sweep: cancel only raises it, while stop, which reject and use call, also waits for the
 * sweep to end.
 */
#include "finddrives.h"

#include "background.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace {
// Comma-joins numbers for an edit, e.g. {9600, 19200} gives "9600,19200"; an empty vector gives an
// empty text.
QString joined(const QVector<int> &values)
{
    QStringList texts;
    for (int v : values)
        texts << QString::number(v);
    return texts.join(QLatin1Char(','));
}
} // namespace

FindDrives::FindDrives(const QString &device, QWidget *parent)
    : QDialog(parent)
    , m_device(device)
    , m_job(new BackgroundJob(this))
{
    connect(m_job, &BackgroundJob::finished, this, &FindDrives::onEnded);
    setObjectName(QStringLiteral("FindDrives"));
    setWindowTitle(tr("Find drives on %1").arg(device));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // The edits start from DriveScan's defaults, written as comma lists and an A-B range, so
    // pressing Start unedited sweeps the default rates, formats and stations.
    const DriveScan::Options defaults;
    m_bauds = new QLineEdit(joined(defaults.bauds), this);
    m_bauds->setObjectName(QStringLiteral("leBauds"));
    m_formats = new QLineEdit(defaults.formats.join(QLatin1Char(',')), this);
    m_formats->setObjectName(QStringLiteral("leFormats"));
    m_stations = new QLineEdit(QStringLiteral("%1-%2").arg(defaults.firstStation).arg(defaults.lastStation), this);
    m_stations->setObjectName(QStringLiteral("leStations"));
    form->addRow(tr("Rates:"), m_bauds);
    form->addRow(tr("Formats:"), m_formats);
    form->addRow(tr("Stations:"), m_stations);
    layout->addLayout(form);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pbScan"));
    m_where = new QLabel(this);
    m_where->setObjectName(QStringLiteral("lbWhere"));
    m_notes = new QLabel(this);
    m_notes->setObjectName(QStringLiteral("lbNotes"));
    m_notes->setWordWrap(true);
    m_notes->setStyleSheet(QStringLiteral("color: gray"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lwDrives"));
    layout->addWidget(m_progress);
    layout->addWidget(m_where);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_notes);

    auto *buttons = new QHBoxLayout;
    m_start = new QPushButton(tr("Start"), this);
    m_start->setObjectName(QStringLiteral("pBStart"));
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("pBCancelScan"));
    m_use = new QPushButton(tr("Use this drive"), this);
    m_use->setObjectName(QStringLiteral("pBUse"));
    auto *close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("pBClose"));
    buttons->addWidget(m_start);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    buttons->addWidget(m_use);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // Cancel is live only while a sweep runs, and Use only once a list row is current.
    m_cancel->setEnabled(false);
    m_use->setEnabled(false);
    m_start->setDefault(true);

    connect(m_start, &QPushButton::clicked, this, &FindDrives::start);
    connect(m_cancel, &QPushButton::clicked, this, &FindDrives::cancel);
    connect(m_use, &QPushButton::clicked, this, &FindDrives::use);
    connect(close, &QPushButton::clicked, this, &FindDrives::reject);
    // Clearing the list reports row -1, which disables Use again.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) { m_use->setEnabled(row >= 0); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, &FindDrives::use);
    resize(460, 420);
}

FindDrives::~FindDrives()
{
    // Raising the flag first makes the sweep end at its next probe instead of running through
    // every remaining one.
    m_cancelFlag = true;
    // The sweep writes into this object's members: it ends before they go.
    delete m_job;
}

bool FindDrives::isScanning() const
{
    return m_job->isRunning();
}

void FindDrives::stop()
{
    m_cancelFlag = true;
    // Blocks the dialog's thread until the sweep has returned; the raised flag makes that happen
    // within a probe.
    m_job->wait();
}

void FindDrives::start()
{
    // A second Start while a sweep runs is ignored.
    if (isScanning())
        return;
    DriveScan::Options o;
    o.device = m_device;
    QString why;
    // Rates are checked before formats; the first refusal's reason goes to the status label and
    // nothing starts.
    if (!DriveScan::parseBauds(m_bauds->text(), &o.bauds, &why) ||
        !DriveScan::parseFormats(m_formats->text(), &o.formats, &why)) {
        m_where->setText(why);
        return;
    }
    if (!DriveScan::parseStations(m_stations->text(), &o.firstStation, &o.lastStation)) {
        m_where->setText(tr("Stations: A-B within 1-247"));
        return;
    }
    // m_drives and the list are cleared together and appended together, so list row i is
    // m_drives[i], as use relies on.
    m_drives.clear();
    m_list->clear();
    m_notes->clear();
    m_cancelFlag = false;
    // The bar starts from the planned probe count; onProgress replaces the maximum with whatever
    // total the sweep reports.
    m_progress->setRange(0, DriveScan::probeCount(o));
    m_progress->setValue(0);
    // Rounds the estimate up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2 s, and 1 ms
    // gives 1 s.
    m_where->setText(tr("About %1 s").arg((DriveScan::estimateMs(o) + 999) / 1000));
    m_start->setEnabled(false);
    m_cancel->setEnabled(true);
    for (QLineEdit *edit : {m_bauds, m_formats, m_stations})
        edit->setEnabled(false);
    // Reset before the job starts, since the sweep writes them on its thread and onEnded reads
    // them afterwards.
    m_scanOk = false;
    m_scanError.clear();
    // The sweep reports through the job: the widgets are touched on this
    // thread only.
    m_job->start([this, o] {
        DriveScan scan;
        // Each callback copies its arguments into the posted closure, so they stay valid after the
        // callback has returned on the sweep thread.
        scan.found = [this](const DriveScan::Found &d) { m_job->post([this, d] { onFound(d); }); };
        scan.progress = [this](int done, int total, const QString &where) {
            m_job->post([this, done, total, where] { onProgress(done, total, where); });
        };
        scan.note = [this](const QString &text) { m_job->post([this, text] { onNote(text); }); };
        m_scanOk = scan.run(o, m_cancelFlag, &m_scanError);
    });
}

void FindDrives::cancel()
{
    // Only raises the flag; the buttons come back when onEnded runs after the sweep has ended.
    m_cancelFlag = true;
}

void FindDrives::reject()
{
    // Waits for the sweep so it has ended before the dialog closes.
    stop();
    QDialog::reject();
}

void FindDrives::onFound(const DriveScan::Found &drive)
{
    m_drives.append(drive);
    m_list->addItem(tr("station %1 at %2 %3").arg(drive.station).arg(drive.baud).arg(drive.format));
    // The first drive found becomes current, which enables Use through the row handler.
    if (m_list->currentRow() < 0)
        m_list->setCurrentRow(0);
}

void FindDrives::onProgress(int done, int total, const QString &where)
{
    m_progress->setMaximum(total);
    m_progress->setValue(done);
    // An empty place keeps the last one shown.
    if (!where.isEmpty())
        m_where->setText(where);
}

void FindDrives::onNote(const QString &text)
{
    // Notes pile up, one a line, until the next start clears them.
    m_notes->setText(m_notes->text().isEmpty() ? text : m_notes->text() + QLatin1Char('\n') + text);
}

void FindDrives::onEnded()
{
    // Reached through the job's finished signal, after the sweep has stopped writing the outcome.
    const bool ok = m_scanOk;
    const QString error = m_scanError;
    m_start->setEnabled(true);
    m_cancel->setEnabled(false);
    for (QLineEdit *edit : {m_bauds, m_formats, m_stations})
        edit->setEnabled(true);
    // A failed sweep shows its error even when it was cancelled; otherwise the flag tells a
    // cancelled sweep from a completed one, and %n puts in the count with the right plural.
    if (!ok)
        m_where->setText(error);
    else if (m_cancelFlag)
        m_where->setText(tr("Cancelled: %n drive(s) found", nullptr, m_drives.size()));
    else
        m_where->setText(tr("Done: %n drive(s) found", nullptr, m_drives.size()));
    // Emitted after the controls are restored, so a listener finds the dialog ready for another
    // start.
    emit finished();
}

void FindDrives::use()
{
    const int row = m_list->currentRow();
    // Row -1 (an empty list or no selection) and any row without a drive are ignored.
    if (row < 0 || row >= m_drives.size())
        return;
    m_chosen = m_drives.at(row);
    // A drive can be chosen while the sweep still runs; stop ends it before the dialog is
    // accepted.
    stop();
    accept();
}
