/*
 * Builds the trigger tool bar from labels, three combo boxes and two spin boxes, and turns their
 * state into Trigger::Settings on demand. settings casts the combo boxes' current indexes to
 * Trigger::Mode and Trigger::Edge, so the items must stay in the enums' order. Every control's
 * change is forwarded as the one changed signal. The window then reads settings, passing the
 * capture window length that the bar does not hold, and calls showState with the trigger it runs
 * to refresh the state label.
 */
#include "triggerbar.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>

TriggerBar::TriggerBar(int channels, QWidget *parent)
    : QToolBar(tr("Trigger"), parent)
{
    // QMainWindow::saveState keys a tool bar's position by its object name; the controls' names
    // let findChild find them.
    setObjectName(QStringLiteral("triggerBar"));
    addWidget(new QLabel(tr("Trigger "), this));
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("cBTriggerMode"));
    // The order Auto, Normal, Single is the order of Trigger::Mode, which settings relies on.
    m_mode->addItems({tr("Auto"), tr("Normal"), tr("Single")});
    m_mode->setToolTip(tr("Auto: the view scrolls with the newest sample.  Normal: the view shows the latest "
                          "capture around the trigger.  Single: one capture, then the run stops."));
    addWidget(m_mode);
    addWidget(new QLabel(tr(" on "), this));
    m_source = new QComboBox(this);
    m_source->setObjectName(QStringLiteral("cBTriggerSource"));
    // Items run CH1..CHn in channel order, so the current index is the channel number passed on as
    // the source.
    for (int c = 0; c < channels; ++c)
        m_source->addItem(QStringLiteral("CH%1").arg(c + 1));
    addWidget(m_source);
    m_edge = new QComboBox(this);
    m_edge->setObjectName(QStringLiteral("cBTriggerEdge"));
    m_edge->addItems({tr("rising"), tr("falling")});
    addWidget(m_edge);
    addWidget(new QLabel(tr(" through "), this));
    m_level = new QDoubleSpinBox(this);
    m_level->setObjectName(QStringLiteral("dSBTriggerLevel"));
    // A wide range, so a level can follow any scaled channel without being clipped.
    m_level->setRange(-1e9, 1e9);
    m_level->setDecimals(3);
    m_level->setMinimumWidth(110);
    m_level->setToolTip(tr("The level in the channel's shown unit, after its scale and offset"));
    addWidget(m_level);
    addWidget(new QLabel(tr("  Pre-trigger "), this));
    m_pre = new QDoubleSpinBox(this);
    m_pre->setObjectName(QStringLiteral("dSBTriggerPre"));
    m_pre->setRange(0, 100);
    m_pre->setDecimals(0);
    // 10 % is the same as the default prePercent in Trigger::Settings.
    m_pre->setValue(10);
    m_pre->setSuffix(QStringLiteral(" %"));
    m_pre->setToolTip(tr("The share of the window before the trigger"));
    addWidget(m_pre);
    addSeparator();
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("lbTriggerState"));
    addWidget(m_state);
    // qOverload picks the int and double overloads of the signals, which a plain member pointer
    // could not tell apart.
    connect(m_mode, qOverload<int>(&QComboBox::currentIndexChanged), this, &TriggerBar::changed);
    connect(m_source, qOverload<int>(&QComboBox::currentIndexChanged), this, &TriggerBar::changed);
    connect(m_edge, qOverload<int>(&QComboBox::currentIndexChanged), this, &TriggerBar::changed);
    connect(m_level, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &TriggerBar::changed);
    connect(m_pre, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &TriggerBar::changed);
}

Trigger::Settings TriggerBar::settings(double windowSeconds) const
{
    Trigger::Settings t;
    // A combo box with nothing selected reports -1; qMax turns that into 0, meaning Auto for the
    // mode and rising for the edge.
    t.mode = Trigger::Mode(qMax(0, m_mode->currentIndex()));
    t.source = source();
    t.edge = Trigger::Edge(qMax(0, m_edge->currentIndex()));
    t.level = m_level->value();
    t.prePercent = m_pre->value();
    t.windowSeconds = windowSeconds;
    return t;
}

int TriggerBar::source() const
{
    return qMax(0, m_source->currentIndex());
}

void TriggerBar::setLevelUnit(const QString &unit)
{
    // The suffix gets a leading blank ("1500 rpm"), or is cleared when there is no unit.
    m_level->setSuffix(unit.isEmpty() ? QString() : QLatin1Char(' ') + unit);
}

QString TriggerBar::crossingText(const Trigger::Settings &t, const QString &unit)
{
    // Source 0, rising, level 1500 and "rpm" give "CH1 rising through 1500 rpm"; with 'g' and 6
    // digits, 1234567 shows as 1.23457e+06.
    return tr("CH%1 %2 through %3%4")
        .arg(t.source + 1)
        .arg(t.edge == Trigger::Rising ? tr("rising") : tr("falling"))
        .arg(QString::number(t.level, 'g', 6))
        .arg(unit.isEmpty() ? QString() : QLatin1Char(' ') + unit);
}

void TriggerBar::showState(const Trigger &trigger, const QString &unit, bool held)
{
    const QString crossing = crossingText(trigger.settings(), unit);
    // The last completed capture's time to three decimals, used after a capture while waiting and
    // while holding.
    const QString at = QString::number(trigger.triggerTime(), 'f', 3);
    QString state;
    switch (trigger.state()) {
    case Trigger::FreeRunning:
        state = tr("Free running");
        break;
    case Trigger::Filling:
    case Trigger::Armed:
        // After a capture the count and its time are shown while waiting, e.g. "Capture 2 at 1.050
        // s; waiting for CH1 rising through 1500".
        state = trigger.captures() > 0 ? tr("Capture %1 at %2 s; waiting for %3").arg(trigger.captures()).arg(at, crossing)
                                       : tr("Waiting for %1").arg(crossing);
        break;
    case Trigger::Triggered:
        // The crossing under way is shown here, because triggerTime still holds the time of the
        // previous capture.
        state = tr("Triggered at %1 s, capturing").arg(QString::number(trigger.pendingTriggerTime(), 'f', 3));
        break;
    case Trigger::Holding:
        state = tr("Held: the capture at %1 s").arg(at);
        break;
    }
    if (held)
        state += tr(" (view held)");
    // The two leading blanks keep the text clear of the separator before it.
    m_state->setText(QStringLiteral("  ") + state);
}
