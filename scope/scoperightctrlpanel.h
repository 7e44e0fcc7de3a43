#pragma once
// The scope's right-hand panel: per channel whether it records, which drive
// parameter, and the scale and offset applied to its samples.  One channel at
// a time is edited; the parameter is chosen in the chooser window.  A
// channel's parameter lives only in its text, from which group and index are
// read when a run starts.

#include "basefun.h"
#include "cparameter.h"

#include <QString>
#include <QWidget>

class Catalogue;
class QCheckBox;
class QDial;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidgetItem;

class ScopeRightCtrlPanel : public QWidget, public basefun
{
    Q_OBJECT

public:
    static constexpr int Channels = 4;

    explicit ScopeRightCtrlPanel(QWidget *parent = nullptr);
    // The catalogue the chooser offers (the series chosen in the settings
    // dialog); none: the chooser asks for a series.  It outlives the panel.
    void setCatalogue(const Catalogue *catalogue) { m_catalogue = catalogue; }

    int GetChannelGroup(int channel) const;
    int GetChannelIndex(int channel) const;
    static int GroupOfText(const QString &text);
    static int IndexOfText(const QString &text);

    // During a run the parameters, scales and offsets stay as the run
    // started, so the recording has one set-up; the boxes still show or
    // hide curves.
    void setRunning(bool running);

    // The set-up kept from one start of the program to the next: each
    // channel's parameter text, whether it records, its scale and offset,
    // in an INI file.  restoreSetup shows what `file` holds (false when it
    // holds nothing) and signals no change.
    void storeSetup(const QString &file) const;
    bool restoreSetup(const QString &file);

    QCheckBox *channelBox(int channel) const { return m_infoBoxes[channel]; }
    QPushButton *channelButton(int channel) const { return m_chButtons[channel]; }
    QRadioButton *enabledButton() const { return m_enabled; }
    QLabel *parameterLabel() const { return m_paraLabel; }
    QDoubleSpinBox *scaleBox() const { return m_scale; }
    QDoubleSpinBox *offsetBox() const { return m_offset; }
    QDial *scaleDial() const { return m_scaleDial; }
    QDial *offsetDial() const { return m_offsetDial; }
    QPushButton *chooserButton() const { return m_chooserButton; }
    CParameter &chooser() { return m_chooser; }

    bool ChannelEnable[Channels];
    double ChannelScale[Channels];
    double ChannelOffset[Channels];
    QString ChannelText[Channels];
    int CurrentChannel = 0;

signals:
    // A channel was switched on or off, or its parameter, scale or offset
    // changed: what the scope shows of the set-up follows at once.
    void setupChanged();

public slots:
    void CH1Click();
    void CH2Click();
    void CH3Click();
    void CH4Click();
    void CHEnClick();
    void Info1Toggle(bool);
    void Info2Toggle(bool);
    void Info3Toggle(bool);
    void Info4Toggle(bool);
    void CfgValueChange(double);
    void CfgOffsetValueChange(double);
    void DiaScaleValueChanged(int v);
    void DiaOffsetValueChanged(int v);
    void DisParaClick();
    void on_TreeDis_itemClicked(QTreeWidgetItem *item, int column);

private:
    void chooseChannel(int channel);
    void showChannel(int channel);
    void infoToggle(int channel);
    void refreshChannelList();
    const Catalogue *m_catalogue = nullptr;

    QPushButton *m_chButtons[Channels];
    QRadioButton *m_enabled;
    QLabel *m_paraLabel;
    QDial *m_scaleDial;
    QDial *m_offsetDial;
    QDoubleSpinBox *m_scale;
    QDoubleSpinBox *m_offset;
    QCheckBox *m_infoBoxes[Channels];
    QPushButton *m_chooserButton;
    CParameter m_chooser;

    // Endless dials: shared by every panel.
    static int s_lastScaleDial;
    static int s_lastOffsetDial;
};
