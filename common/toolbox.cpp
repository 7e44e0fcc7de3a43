/*
 * Builds the "ToolBox" bar on a window's right tool bar area and fills it with buttons.
 * CreateToolBox makes the bar, and each AddToolBoxButton call adds one button after the ones
 * already there.
 */
#include "toolbox.h"
#include "iconfile.h"

#include <QIcon>
#include <QMainWindow>
#include <QToolBar>
#include <QToolButton>

QToolBar *CreateToolBox(QMainWindow *window)
{
    auto *box = new QToolBar(window);
    // QMainWindow::saveState and restoreState tell tool bars apart by their object name.
    box->setObjectName(QStringLiteral("ToolBox"));
    box->setWindowTitle(QStringLiteral("ToolBox"));
    box->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    window->addToolBar(Qt::RightToolBarArea, box);
    return box;
}

QToolButton *AddToolBoxButton(QToolBar *box, const QString &objectName, const QString &text, const QString &iconFile)
{
    auto *button = new QToolButton(box);
    button->setObjectName(objectName);
    button->setText(text);
    button->setIcon(QIcon(IconFile(iconFile)));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    box->addWidget(button);
    return button;
}
