#pragma once
// The scope's left-hand panel: time base, sampling period, value-axis limits
// and the simulation switch.  It only turns its two endless dials into
// spin-box and combo-box changes; the scope window reads the widgets and
// connects to their change signals.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDial;
class QDoubleSpinBox;
class QFrame;

class ScopeLeftCtrlPanel : public QWidget
{
    Q_OBJECT

public:
    explicit ScopeLeftCtrlPanel(QWidget *parent = nullptr);

    // The change of an endless dial (range 0..99) from `last` to `v`, with
    // passing 99 -> 0 counted forwards and 0 -> 99 backwards.
    static int DialStep(int last, int v);
    // The horizontal sunken line between the groups of both panels.
    static QFrame *SunkenLine();

    QDoubleSpinBox *dSBYMax;
    QDoubleSpinBox *dSBYMin;
    QComboBox *cBSampling;
    QDoubleSpinBox *dSBTimeDiv;
    QCheckBox *ckSimulation;
    QDial *dialSampling;
    QDial *dialTimeDiv;

public slots:
    void TimeDivChanged(int v);
    void SamplingChanged(int v);

private:
    static int s_lastTimeDivDial; // shared by every panel, as the dial is endless
};
