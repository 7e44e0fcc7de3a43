/*
 * Builds the scope's left control column: a time-per-division dial and a sampling-rate dial, each
 * above its value widget, then Y limit spin boxes, the Y axis mode selector, the autoscale
 * controls and a simulation checkbox. Only the two dials are connected here. The time dial adds
 * 0.05 seconds per step to the time spin box, and the sampling dial picks the combo item in
 * proportion to its position.
 */
#include "scopeleftctrlpanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>

// This is static, so every panel shares one last dial position.
int ScopeLeftCtrlPanel::s_lastTimeDivDial = 0;

namespace {

// Adding the dial and value widget to the group's layout makes the group their parent.
QWidget *dialGroup(const QString &title, QDial *dial, QWidget *value, const QString &unit)
{
    auto *group = new QWidget;
    auto *box = new QVBoxLayout(group);
    box->addWidget(new QLabel(title), 0, Qt::AlignHCenter);
    box->addWidget(dial);
    box->addWidget(value);
    box->addWidget(new QLabel(unit), 0, Qt::AlignHCenter);
    return group;
}

QHBoxLayout *labelled(const QString &label, QWidget *w)
{
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(label));
    row->addWidget(w);
    return row;
}

} // namespace

ScopeLeftCtrlPanel::ScopeLeftCtrlPanel(QWidget *parent)
    : QWidget(parent)
    , dSBYMax(new QDoubleSpinBox(this))
    , dSBYMin(new QDoubleSpinBox(this))
    , cBSampling(new QComboBox(this))
    , dSBTimeDiv(new QDoubleSpinBox(this))
    , cBYMode(new QComboBox(this))
    , pBAutoscale(new QPushButton(tr("Autoscale"), this))
    , ckAutoscale(new QCheckBox(tr("Auto"), this))
    , ckSimulation(new QCheckBox(tr("Simulation model"), this))
    , dialSampling(new QDial(this))
    , dialTimeDiv(new QDial(this))
{
    // The Y limits accept any value within plus or minus 2147483647.
    constexpr double limit = std::numeric_limits<qint32>::max();
    dSBYMax->setRange(-limit, limit);
    dSBYMax->setDecimals(2);
    dSBYMax->setValue(100);
    dSBYMin->setRange(-limit, limit);
    dSBYMin->setDecimals(2);
    dSBYMin->setValue(-100);
    cBSampling->addItems({"10", "20", "50", "100", "200", "500", "1000"});
    // Fine enough to show the scale of a zoomed view, wide enough for a
    // day-long recording.
    dSBTimeDiv->setDecimals(3);
    dSBTimeDiv->setRange(0.001, 100000);
    dSBTimeDiv->setSingleStep(0.05);
    dSBTimeDiv->setValue(0.1);
    dialSampling->setWrapping(false);
    dialTimeDiv->setWrapping(false);

    auto *box = new QVBoxLayout(this);
    box->addWidget(dialGroup(tr("Time/DIV"), dialTimeDiv, dSBTimeDiv, tr("Seconds/DIV")));
    box->addWidget(dialGroup(tr("Sampling Rate"), dialSampling, cBSampling, tr("ms")));
    box->addWidget(SunkenLine());
    box->addLayout(labelled(tr("YMax:"), dSBYMax));
    box->addLayout(labelled(tr("YMin:"), dSBYMin));
    cBYMode->addItems({tr("One axis"), tr("Own scale"), tr("Own band")});
    cBYMode->setObjectName(QStringLiteral("cBYMode"));
    cBYMode->setToolTip(tr("One axis: every channel on YMax..YMin.  Own scale: each channel fills the height "
                           "with its own range.  Own band: each channel in a band of its own.  The legend "
                           "gives each channel's range."));
    box->addWidget(cBYMode);
    auto *fit = new QHBoxLayout;
    pBAutoscale->setToolTip(tr("Fit the value axis to what the view shows now"));
    ckAutoscale->setToolTip(tr("Fit the value axis on every refresh"));
    fit->addWidget(pBAutoscale);
    fit->addWidget(ckAutoscale);
    box->addLayout(fit);
    box->addWidget(SunkenLine());
    box->addWidget(ckSimulation);

    connect(dialTimeDiv, &QDial::valueChanged, this, &ScopeLeftCtrlPanel::TimeDivChanged);
    connect(dialSampling, &QDial::valueChanged, this, &ScopeLeftCtrlPanel::SamplingChanged);
}

QFrame *ScopeLeftCtrlPanel::SunkenLine()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A jump from above 90 to below 10 counts as a step forward across the end, and the reverse as a
// step back. For example, last 95 and v 3 give -92 + 100 = 8.
int ScopeLeftCtrlPanel::DialStep(int last, int v)
{
    int delta = v - last;
    if (last > 90 && v < 10)
        delta += 100;
    else if (last < 10 && v > 90)
        delta -= 100;
    return delta;
}

void ScopeLeftCtrlPanel::TimeDivChanged(int v)
{
    const int delta = DialStep(s_lastTimeDivDial, v);
    s_lastTimeDivDial = v;
    // This turns dial steps into seconds per division. For example, a delta of 8 adds 0.4, and the
    // spin box clamps the result to 0.001 to 100000.
    dSBTimeDiv->setValue(dSBTimeDiv->value() + 0.05 * delta);
}

void ScopeLeftCtrlPanel::SamplingChanged(int v)
{
    // With the dial between 0 and 99 and seven items, the index runs from 0 to 6. For example, v
    // 50 gives 3.5, which truncates to index 3, the item "100".
    cBSampling->setCurrentIndex(int(v / 100.0 * cBSampling->count()));
}
