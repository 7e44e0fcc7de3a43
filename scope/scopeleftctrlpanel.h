#pragma once
// The scope's left-hand panel: time base, sampling period, the value axis
// (one shared axis with its limits, or each channel on a scale or in a band
// of its own, fitted by Autoscale once or on every refresh) and the
// simulation switch.  It only turns its two endless dials into
// spin-box and combo-box changes; the scope window reads the widgets and
// connects to their change signals.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QPushButton;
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

    // The items of cBYMode.
    enum YMode { SharedAxis, OwnScale, OwnBand };

    QDoubleSpinBox *dSBYMax;
    QDoubleSpinBox *dSBYMin;
    QComboBox *cBSampling;
    QDoubleSpinBox *dSBTimeDiv;
    QComboBox *cBYMode;
    QPushButton *pBAutoscale;
    QCheckBox *ckAutoscale;
    QCheckBox *ckSimulation;
    QDial *dialSampling;
    QDial *dialTimeDiv;

public slots:
    void TimeDivChanged(int v);
    void SamplingChanged(int v);

private:
    static int s_lastTimeDivDial; // shared by every panel, as the dial is endless
};
