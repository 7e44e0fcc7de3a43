/*
 * Shows a comparison between the drive's values and a file's values, and offers to take the file's
 * values. Show keeps a copy of the comparison and calls Fill. Fill builds one table row per
 * compared parameter, colours the rows that differ and writes the summary. The "Differences only"
 * box hides rows through ApplyFilter, which needs table row r to match comparison row r. The take
 * button only emits takeWanted, and showTaken or showTakeRefused set the label that reports the
 * result.
 */
#include "paracompare.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Every row whose state is anything but Same gets this background on all its columns.
const QColor DifferenceColour(255, 214, 160);

} // namespace

ParaCompare::ParaCompare(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ParaCompare"));
    setWindowTitle(tr("Compare with file"));
    resize(1010, 640);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("lbSummary"));
    m_summary->setWordWrap(true);
    m_onlyDiffs = new QCheckBox(tr("Differences only"), this);
    m_onlyDiffs->setObjectName(QStringLiteral("cBDiffOnly"));
    connect(m_onlyDiffs, &QCheckBox::toggled, this, &ParaCompare::ApplyFilter);

    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("CompareTable"));
    m_table->setHorizontalHeaderLabels({tr("Parameter"), tr("Description"), tr("Drive"), tr("File"),
                                        tr("Default"), tr("Units"), tr("Difference")});
    // These widths follow the order of the header labels above, for example 45 for Units.
    const int widths[ColumnCount] = {70, 200, 150, 150, 150, 45, 150};
    // A column is at least as wide as its title, in either language.
    for (int c = 0; c < ColumnCount; ++c)
        m_table->setColumnWidth(c, qMax(widths[c], m_table->horizontalHeader()->sectionSizeHint(c)));
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setMinimumSectionSize(1);
    m_table->verticalHeader()->setDefaultSectionSize(20);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);

    m_take = new QPushButton(tr("Take the file's values"), this);
    m_take->setObjectName(QStringLiteral("pBTake"));
    m_take->setToolTip(tr("They become loaded, not yet written values of the parameter window; "
                          "\"Download parameters\" writes them to the drive."));
    connect(m_take, &QPushButton::clicked, this, &ParaCompare::TakeFileValues);
    auto *close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("pBClose"));
    // Hiding keeps the dialog and its copy of the comparison, so a later Show can fill it again.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    m_taken = new QLabel(this);
    m_taken->setObjectName(QStringLiteral("lbTaken"));

    auto *top = new QHBoxLayout;
    top->addWidget(m_summary, 1);
    top->addWidget(m_onlyDiffs);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_taken, 1);
    bottom->addWidget(m_take);
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_table, 1);
    layout->addLayout(bottom);
}

// Same gives an empty text, so the Difference column stays blank for equal rows. The final return
// covers a value outside the listed states.
QString ParaCompare::StateText(State state)
{
    switch (state) {
    case State::Same:
        return QString();
    case State::Differs:
        return tr("differs");
    case State::NotRead:
        return tr("not read from the drive");
    case State::NotInFile:
        return tr("not in the file");
    case State::NotInSeries:
        return tr("not in this series");
    }
    return QString();
}

void ParaCompare::Show(const ParaDocument::Comparison &comparison)
{
    // The copy stays after Show returns, because ApplyFilter and TakeFileValues read it later.
    m_comparison = comparison;
    // A message about taking values from an earlier comparison would not apply to this one.
    m_taken->clear();
    Fill();
}

void ParaCompare::Fill()
{
    // Setting the count to zero first drops every row and item of the previous comparison before
    // the new rows are sized.
    m_table->setRowCount(0);
    m_table->setRowCount(m_comparison.rows.size());
    for (int r = 0; r < m_comparison.rows.size(); ++r) {
        const ParaDocument::Compared &row = m_comparison.rows.at(r);
        const QString texts[ColumnCount] = {row.code, row.name, row.drive, row.file, row.deflt, row.unit,
                                            StateText(row.state)};
        for (int c = 0; c < ColumnCount; ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            // Leaving out ItemIsEditable keeps each cell read-only, together with NoEditTriggers.
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            if (c == ColDrive || c == ColFile)
                item->setTextAlignment(int(Qt::AlignRight | Qt::AlignVCenter));
            if (row.state != State::Same) {
                item->setBackground(DifferenceColour);
                // Only the drive value, the file value and the state text turn bold, so the
                // changed values stand out in the coloured row.
                if (c == ColDrive || c == ColFile || c == ColState) {
                    QFont bold = item->font();
                    bold.setBold(true);
                    item->setFont(bold);
                }
            }
            m_table->setItem(r, c, item);
        }
    }

    // Each state is counted separately. The read-only part is added only when at least one
    // read-only parameter was skipped.
    m_summary->setText(tr("%1: %2 parameters, %3 the same, %4 differ, %5 not read from the drive, "
                          "%6 not in the file, %7 in the file but not in this series")
                           .arg(m_comparison.fileName)
                           .arg(m_comparison.parameters)
                           .arg(count(State::Same))
                           .arg(count(State::Differs))
                           .arg(count(State::NotRead))
                           .arg(count(State::NotInFile))
                           .arg(count(State::NotInSeries)) +
                       (m_comparison.readOnly > 0
                            ? tr(", %1 read-only not compared").arg(m_comparison.readOnly)
                            : QString()));
    // With no values in the comparison there is nothing to take, so the button is disabled.
    m_take->setEnabled(!m_comparison.values.isEmpty());
    // The filter runs again so that a box already checked also hides the new equal rows.
    ApplyFilter();
}

void ParaCompare::ApplyFilter()
{
    const bool only = m_onlyDiffs->isChecked();
    for (int r = 0; r < m_table->rowCount(); ++r)
        m_table->setRowHidden(r, only && m_comparison.rows.at(r).state == State::Same);
}

void ParaCompare::TakeFileValues()
{
    // The dialog changes nothing here; it only hands on the values and the file name.
    emit takeWanted(m_comparison.values, m_comparison.fileName);
}

void ParaCompare::showTaken(int count, int waiting)
{
    // For example, showTaken(12, 30) shows "12 value(s) taken; 30 row(s) wait for a download".
    m_taken->setText(tr("%1 value(s) taken; %2 row(s) wait for a download").arg(count).arg(waiting));
}

void ParaCompare::showTakeRefused()
{
    m_taken->setText(tr("Wait until the upload or download ends!"));
}
