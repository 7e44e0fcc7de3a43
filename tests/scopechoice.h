#pragma once
// Chooses a channel's parameter the way a user does: the channel button, the
// "..." button, then the parameter's item in the chooser's tree.

#include "plotwin.h"

#include <QPushButton>
#include <QTreeWidget>

// `text` is the start of the item text, such as "P7:0 - ".
inline bool ChooseParameter(PlotWin &win, int channel, const QString &text)
{
    ScopeRightCtrlPanel &panel = win.channelPanel();
    panel.channelButton(channel)->click();
    panel.chooserButton()->click();
    const auto found = panel.chooser().tree()->findItems(text, Qt::MatchStartsWith | Qt::MatchRecursive);
    if (found.size() != 1)
        return false;
    emit panel.chooser().tree()->itemClicked(found.first(), 0);
    return panel.ChannelText[channel] == found.first()->text(0);
}
