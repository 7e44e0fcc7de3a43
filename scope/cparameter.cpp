/*
 * Fills a tree with the catalogue's displayed groups: one top-level item for each group name, and
 * a child under it for each parameter index that has a name. Switching language retranslates the
 * window's designer texts.
 */
#include "cparameter.h"
#include "catalogue.h"
#include "ui_cparameter.h"

#include <QEvent>

CParameter::CParameter(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::CParameter)
{
    ui->setupUi(this);
    m_tree = ui->TreeGroup;
}

CParameter::~CParameter()
{
    delete ui;
}

void CParameter::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

int CParameter::GroupOfName(const QString &name)
{
    bool ok = false;
    // Takes only the second and third characters, so "F01 Motor parameters" gives 1; a name that
    // is too short, or has no digits there, gives 0.
    const uint group = name.mid(1, 2).toUInt(&ok, 10);
    return ok ? int(group) : 0;
}

QString CParameter::ItemText(int group, int index, const QString &name)
{
    return QStringLiteral("P%1:%2 - %3").arg(group).arg(index).arg(name);
}

void CParameter::LoadParameterTree(const Catalogue &catalogue)
{
    setWindowTitle(tr("Invert parameter"));
    // Clearing first means a second load replaces the tree instead of adding to it.
    m_tree->clear();
    m_tree->setHeaderLabels({tr("Parameter")});
    m_tree->setColumnWidth(0, 200);
    m_tree->setColumnCount(1);
    // Index 99 is not listed: codes carry two-digit indices.
    constexpr int listedIndices = 99;
    const QStringList groups = catalogue.GetDisGroupNames();
    for (const QString &groupName : groups) {
        auto *groupItem = new QTreeWidgetItem(m_tree, QStringList{groupName});
        const int group = GroupOfName(groupName);
        // Indices 0 to 98 are probed; an empty name means no parameter, so gaps in the numbering
        // leave no item.
        for (int index = 0; index < listedIndices; ++index) {
            const QString name = catalogue.GetParaName(group, index);
            if (!name.isEmpty())
                new QTreeWidgetItem(groupItem, QStringList{ItemText(group, index, name)});
        }
    }
}
