#pragma once
// The scope's trigger tool bar: mode, source, edge, level and pre-trigger
// share as the user sets them, and a line that tells what the trigger is
// doing.  It holds no trigger of its own: the window reads the settings
// from it and shows the run's trigger in it.

#include "trigger.h"

#include <QToolBar>

class QComboBox;
class QDoubleSpinBox;
class QLabel;

class TriggerBar : public QToolBar
{
    Q_OBJECT

public:
    explicit TriggerBar(int channels, QWidget *parent = nullptr);

    // The settings as set, for a capture window of `windowSeconds`.
    Trigger::Settings settings(double windowSeconds) const;
    int source() const;
    // The level is in the source channel's unit.
    void setLevelUnit(const QString &unit);
    // "CH1 rising through 1500 rpm"
    static QString crossingText(const Trigger::Settings &settings, const QString &unit);
    // What `trigger` is doing; `held` adds that the view is held.
    void showState(const Trigger &trigger, const QString &unit, bool held);

    QComboBox *mode() const { return m_mode; }
    QComboBox *sourceBox() const { return m_source; }
    QComboBox *edge() const { return m_edge; }
    QDoubleSpinBox *level() const { return m_level; }
    QDoubleSpinBox *pre() const { return m_pre; }
    QLabel *state() const { return m_state; }

signals:
    // The user changed a setting.
    void changed();

private:
    QComboBox *m_mode = nullptr;
    QComboBox *m_source = nullptr;
    QComboBox *m_edge = nullptr;
    QDoubleSpinBox *m_level = nullptr;
    QDoubleSpinBox *m_pre = nullptr;
    QLabel *m_state = nullptr;
};
