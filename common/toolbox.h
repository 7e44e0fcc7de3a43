#pragma once
// The "ToolBox" bar that the tool windows dock on their right: buttons with
// their text beside the icon, icons read from the working directory (or the
// installed ones, see IconFile).

#include <QString>

class QMainWindow;
class QToolBar;
class QToolButton;

QToolBar *CreateToolBox(QMainWindow *window);
QToolButton *AddToolBoxButton(QToolBar *box, const QString &objectName, const QString &text, const QString &iconFile);
