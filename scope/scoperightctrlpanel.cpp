/*
 * Builds the right-hand panel and keeps all four channels' settings in the public arrays, while
 * the edit widgets show only CurrentChannel. A CH button selects a channel and loads its values
 * into the enabled button, the scale and offset boxes and the label. Edits in those widgets write
 * back into the current channel's slot and emit setupChanged. The check boxes mirror every
 * channel's flag and text. The chooser tree sets the current channel's text, from which
 * GroupOfText and IndexOfText read numbers, and storeSetup and restoreSetup move the arrays to and
 * from an INI file.
 */
#include "scoperightctrlpanel.h"
#include "iconfile.h"
#include "notice.h"
#include "scopeleftctrlpanel.h"
#include "catalogue.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QSettings>
#include <QDial>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

// Last positions of the two dials, kept as statics shared by every panel; DialStep turns the jump
// from them into a signed step.
int ScopeRightCtrlPanel::s_lastScaleDial = 0;
int ScopeRightCtrlPanel::s_lastOffsetDial = 0;

ScopeRightCtrlPanel::ScopeRightCtrlPanel(QWidget *parent)
    : QWidget(parent)
{
    // Before any widget exists, each channel records, with scale 1 and offset 0, until the user or
    // restoreSetup changes it.
    for (int c = 0; c < Channels; ++c) {
        ChannelEnable[c] = true;
        ChannelScale[c] = 1.0;
        ChannelOffset[c] = 0.0;
    }

    auto *box = new QVBoxLayout(this);

    auto *chRow = new QHBoxLayout;
    void (ScopeRightCtrlPanel::*chSlots[Channels])() = {&ScopeRightCtrlPanel::CH1Click, &ScopeRightCtrlPanel::CH2Click,
                                                         &ScopeRightCtrlPanel::CH3Click, &ScopeRightCtrlPanel::CH4Click};
    for (int c = 0; c < Channels; ++c) {
        m_chButtons[c] = new QPushButton(QStringLiteral("CH%1").arg(c + 1), this);
        m_chButtons[c]->setFixedSize(40, 40);
        chRow->addWidget(m_chButtons[c], c == 0 ? 0 : 1);
        chRow->addSpacing(5);
        connect(m_chButtons[c], &QPushButton::clicked, this, chSlots[c]);
    }
    box->addLayout(chRow);

    auto *enRow = new QHBoxLayout;
    m_enabled = new QRadioButton(tr("Enabled"), this);
    m_enabled->setChecked(true);
    enRow->addWidget(m_enabled);
    box->addLayout(enRow);
    box->addSpacing(2);
    box->addWidget(ScopeLeftCtrlPanel::SunkenLine());

    auto *paraRow = new QHBoxLayout;
    paraRow->addWidget(new QLabel(tr("Parameter:"), this));
    paraRow->addSpacing(20);
    m_chooserButton = new QPushButton(QStringLiteral("..."), this);
    m_chooserButton->setFixedSize(40, 40);
    paraRow->addWidget(m_chooserButton, 1);
    paraRow->addSpacing(40);
    box->addLayout(paraRow);
    connect(m_chooserButton, &QPushButton::clicked, this, &ScopeRightCtrlPanel::DisParaClick);
    // The tree is connected once; its clicks go to whichever channel is current at the time.
    connect(m_chooser.tree(), &QTreeWidget::itemClicked, this, &ScopeRightCtrlPanel::on_TreeDis_itemClicked);

    auto *labelRow = new QHBoxLayout;
    m_paraLabel = new QLabel(this);
    labelRow->addWidget(m_paraLabel);
    box->addLayout(labelRow);
    box->addSpacing(2);
    box->addWidget(ScopeLeftCtrlPanel::SunkenLine());

    auto *tuneRow = new QHBoxLayout;
    auto *offsetColumn = new QVBoxLayout;
    auto *scaleColumn = new QVBoxLayout;
    m_offsetDial = new QDial(this);
    m_scaleDial = new QDial(this);
    m_offset = new QDoubleSpinBox(this);
    m_scale = new QDoubleSpinBox(this);
    m_offsetDial->setWrapping(false);
    m_scaleDial->setWrapping(false);
    offsetColumn->addWidget(new QLabel(tr("  Offset"), this));
    offsetColumn->addWidget(m_offsetDial);
    offsetColumn->addWidget(m_offset);
    scaleColumn->addWidget(new QLabel(tr("  Scaling"), this));
    scaleColumn->addWidget(m_scaleDial);
    scaleColumn->addWidget(m_scale);
    tuneRow->addLayout(offsetColumn);
    tuneRow->addSpacing(20);
    tuneRow->addLayout(scaleColumn);
    box->addLayout(tuneRow);
    // These values hold only until CH1Click at the end of the constructor; the valueChanged slots
    // are not yet connected, so no channel slot is written here.
    m_offset->setValue(1);
    m_offset->setDecimals(0);
    m_offset->setRange(-100000, 100000);
    m_scale->setDecimals(2);
    // With two decimals and 0..1000, one dial step moves the scale by 0.01; the offset moves in
    // whole steps within plus or minus 100000.
    m_scale->setMinimum(0);
    m_scale->setValue(1);
    m_scale->setMaximum(1000);
    connect(m_offsetDial, &QDial::valueChanged, this, &ScopeRightCtrlPanel::DiaOffsetValueChanged);
    connect(m_scaleDial, &QDial::valueChanged, this, &ScopeRightCtrlPanel::DiaScaleValueChanged);
    // CurrentChannel has to be valid before the spin-box slots are connected, because they index
    // the arrays with it.
    CurrentChannel = 0;
    connect(m_scale, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &ScopeRightCtrlPanel::CfgValueChange);
    connect(m_offset, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &ScopeRightCtrlPanel::CfgOffsetValueChange);
    connect(m_enabled, &QRadioButton::clicked, this, &ScopeRightCtrlPanel::CHEnClick);

    box->addWidget(ScopeLeftCtrlPanel::SunkenLine());

    static const char *const icons[Channels] = {"qrc/circle_green.ico", "qrc/circle_red.ico", "qrc/circle_blue.ico",
                                                "qrc/circle_yellow.ico"};
    void (ScopeRightCtrlPanel::*toggles[Channels])(bool) = {
        &ScopeRightCtrlPanel::Info1Toggle, &ScopeRightCtrlPanel::Info2Toggle, &ScopeRightCtrlPanel::Info3Toggle,
        &ScopeRightCtrlPanel::Info4Toggle};
    for (int c = 0; c < Channels; ++c) {
        m_infoBoxes[c] = new QCheckBox(this);
        m_infoBoxes[c]->setIcon(QIcon(IconFile(QString::fromLatin1(icons[c]))));
        // With the default English text both parsers answer 0: there is no 'P' before the ':', and
        // " Not Configured" is no number.
        ChannelText[c] = tr("CH%1 : Not Configured").arg(c + 1);
        box->addWidget(m_infoBoxes[c]);
        connect(m_infoBoxes[c], &QCheckBox::toggled, this, toggles[c]);
    }
    box->addStretch(1);
    // Checking the boxes can emit toggled and run infoToggle, but nothing is connected to
    // setupChanged yet; CH1Click then fills the edit widgets from channel 1.
    refreshChannelList();
    CH1Click();
}

void ScopeRightCtrlPanel::setRunning(bool running)
{
    for (QWidget *w : {static_cast<QWidget *>(m_scale), static_cast<QWidget *>(m_offset),
                       static_cast<QWidget *>(m_scaleDial), static_cast<QWidget *>(m_offsetDial),
                       static_cast<QWidget *>(m_chooserButton)})
        w->setEnabled(!running);
    if (running)
        m_chooser.hide();
}

void ScopeRightCtrlPanel::CH1Click() { chooseChannel(0); }
void ScopeRightCtrlPanel::CH2Click() { chooseChannel(1); }
void ScopeRightCtrlPanel::CH3Click() { chooseChannel(2); }
void ScopeRightCtrlPanel::CH4Click() { chooseChannel(3); }

void ScopeRightCtrlPanel::chooseChannel(int channel)
{
    for (int c = 0; c < Channels; ++c)
        m_chButtons[c]->setFlat(c == channel);
    // CurrentChannel must change before showChannel: the spin boxes' slots store into
    // CurrentChannel, so the other order would copy the new channel's values into the old one.
    CurrentChannel = channel;
    showChannel(channel);
}

void ScopeRightCtrlPanel::showChannel(int channel)
{
    m_enabled->setChecked(ChannelEnable[channel]);
    // setValue clamps to each box's range, and while its signals are live the slot stores the
    // clamped value back into this channel and emits setupChanged.
    m_scale->setValue(ChannelScale[channel]);
    m_offset->setValue(ChannelOffset[channel]);
    m_paraLabel->setText(tr("  ") + ChannelText[channel]);
}

void ScopeRightCtrlPanel::CfgValueChange(double)
{
    ChannelScale[CurrentChannel] = m_scale->value();
    emit setupChanged();
}

void ScopeRightCtrlPanel::CfgOffsetValueChange(double)
{
    ChannelOffset[CurrentChannel] = m_offset->value();
    emit setupChanged();
}

void ScopeRightCtrlPanel::DiaScaleValueChanged(int v)
{
    const int delta = ScopeLeftCtrlPanel::DialStep(s_lastScaleDial, v);
    s_lastScaleDial = v;
    // For example, a step of 3 adds 0.03; setValue then runs CfgValueChange, which stores the new
    // scale.
    m_scale->setValue(m_scale->value() + delta / 100.0);
}

void ScopeRightCtrlPanel::DiaOffsetValueChanged(int v)
{
    const int delta = ScopeLeftCtrlPanel::DialStep(s_lastOffsetDial, v);
    s_lastOffsetDial = v;
    m_offset->setValue(m_offset->value() + delta);
}

void ScopeRightCtrlPanel::CHEnClick()
{
    // refreshChannelList brings this channel's box into line, and its toggled signal runs
    // infoToggle, which stores the same flag.
    ChannelEnable[CurrentChannel] = m_enabled->isChecked();
    refreshChannelList();
    emit setupChanged();
}

void ScopeRightCtrlPanel::infoToggle(int channel)
{
    // Keeps the enabled button in step with the box for the current channel; setChecked emits no
    // clicked, so CHEnClick does not run back.
    if (CurrentChannel == channel)
        m_enabled->setChecked(m_infoBoxes[channel]->isChecked());
    ChannelEnable[channel] = m_infoBoxes[channel]->isChecked();
    emit setupChanged();
}

void ScopeRightCtrlPanel::Info1Toggle(bool) { infoToggle(0); }
void ScopeRightCtrlPanel::Info2Toggle(bool) { infoToggle(1); }
void ScopeRightCtrlPanel::Info3Toggle(bool) { infoToggle(2); }
void ScopeRightCtrlPanel::Info4Toggle(bool) { infoToggle(3); }

void ScopeRightCtrlPanel::refreshChannelList()
{
    for (int c = 0; c < Channels; ++c) {
        m_infoBoxes[c]->setText(ChannelText[c]);
        m_infoBoxes[c]->setChecked(ChannelEnable[c]);
    }
}

void ScopeRightCtrlPanel::DisParaClick()
{
    if (!m_chooser.isHidden()) {
        m_chooser.activateWindow();
        return;
    }
    const Catalogue *cat = m_catalogue;
    // Without a catalogue, or with one that has no functions, a critical notice is shown in place
    // of an empty tree.
    if (cat && cat->GetTotalFunc() != 0) {
        m_chooser.LoadParameterTree(*cat);
        m_chooser.show();
        return;
    }
    Notice::critical(this, tr("NO"), tr("请选择变频器系列"));
}

void ScopeRightCtrlPanel::on_TreeDis_itemClicked(QTreeWidgetItem *item, int)
{
    const QString text = item ? item->text(0) : QString();
    // Only items whose text holds a '-' count as parameters; for any other item the text stays as
    // it was and the chooser stays open, yet the list is refreshed and setupChanged is still
    // emitted.
    if (text.contains(QLatin1Char('-'))) {
        ChannelText[CurrentChannel] = text;
        m_paraLabel->setText(tr("  ") + text);
        m_chooser.hide();
    }
    refreshChannelList();
    emit setupChanged();
}

// The group is the number after the first 'P' in the part before the first ':', cut at any later
// 'P'; for example, "P12 : 4 - Out freq" gives "P12 ", then 12. Text with no 'P' there, or with no
// whole number, gives 0.
int ScopeRightCtrlPanel::GroupOfText(const QString &text)
{
    const QString head = text.section(QLatin1Char(':'), 0, 0);
    const int p = head.indexOf(QLatin1Char('P'));
    if (p < 0)
        return 0;
    return head.mid(p + 1).section(QLatin1Char('P'), 0, 0).trimmed().toInt();
}

// The index is the number between the first ':' and the next '-'; the same example gives " 4 ", so
// 4. Text without ':', or with no number there, gives 0.
int ScopeRightCtrlPanel::IndexOfText(const QString &text)
{
    if (!text.contains(QLatin1Char(':')))
        return 0;
    const QString part = text.section(QLatin1Char(':'), 1, 1);
    return part.section(QLatin1Char('-'), 0, 0).trimmed().toInt();
}

int ScopeRightCtrlPanel::GetChannelGroup(int channel) const
{
    // A channel out of range answers 0, the same as a text that cannot be parsed.
    return channel >= 0 && channel < Channels ? GroupOfText(ChannelText[channel]) : 0;
}

int ScopeRightCtrlPanel::GetChannelIndex(int channel) const
{
    return channel >= 0 && channel < Channels ? IndexOfText(ChannelText[channel]) : 0;
}

void ScopeRightCtrlPanel::storeSetup(const QString &file) const
{
    QSettings settings(file, QSettings::IniFormat);
    for (int c = 0; c < Channels; ++c) {
        settings.beginGroup(QStringLiteral("CH%1").arg(c + 1));
        settings.setValue(QStringLiteral("parameter"), ChannelText[c]);
        settings.setValue(QStringLiteral("enabled"), ChannelEnable[c]);
        settings.setValue(QStringLiteral("scale"), ChannelScale[c]);
        settings.setValue(QStringLiteral("offset"), ChannelOffset[c]);
        settings.endGroup();
    }
    // sync() writes now so that status() shows a failure; the failure is only recorded, and the
    // caller is not told.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        WriteSysRecord(QStringLiteral("Scope channel set-up not kept: %1 cannot be written").arg(file));
}

bool ScopeRightCtrlPanel::restoreSetup(const QString &file)
{
    if (!QFileInfo::exists(file))
        return false;
    QSettings settings(file, QSettings::IniFormat);
    // A missing or unreadable file leaves every channel as it was and answers false.
    if (settings.status() != QSettings::NoError)
        return false;
    // The panel's own signals are blocked, so a restore emits no setupChanged.
    const QSignalBlocker quiet(this);
    for (int c = 0; c < Channels; ++c) {
        settings.beginGroup(QStringLiteral("CH%1").arg(c + 1));
        const QString text = settings.value(QStringLiteral("parameter")).toString();
        // Each key falls back to the value already held: an empty text, a missing flag, or a scale
        // or offset that is not a finite number keeps the channel's current one.
        if (!text.isEmpty())
            ChannelText[c] = text;
        ChannelEnable[c] = settings.value(QStringLiteral("enabled"), ChannelEnable[c]).toBool();
        bool ok = false;
        const double scale = settings.value(QStringLiteral("scale")).toDouble(&ok);
        if (ok && std::isfinite(scale))
            ChannelScale[c] = scale;
        const double offset = settings.value(QStringLiteral("offset")).toDouble(&ok);
        if (ok && std::isfinite(offset))
            ChannelOffset[c] = offset;
        settings.endGroup();
    }
    {
        // The boxes' own slots would write the flags back as they are.
        const QSignalBlocker a(m_infoBoxes[0]), b(m_infoBoxes[1]), c(m_infoBoxes[2]), d(m_infoBoxes[3]);
        // Blocked for the same reason: the spin-box slots would store showChannel's values,
        // clamped to the boxes' ranges, over the restored ones.
        const QSignalBlocker e(m_scale), f(m_offset), g(m_enabled);
        refreshChannelList();
        showChannel(CurrentChannel);
    }
    WriteSysRecord(QStringLiteral("Scope channel set-up from %1").arg(file));
    return true;
}
