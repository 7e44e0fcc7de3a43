#include "portlist.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileInfo>
#include <QStyledItemDelegate>

namespace {

constexpr int AboutRole = Qt::UserRole + 1;

QString listText(const QString &device, const QString &about)
{
    return about.isEmpty() ? device : device + QStringLiteral("   ") + about;
}

// Shows an item's description after its device name, in the open list only:
// the closed box shows the device name alone and keeps it as its text.
class PortItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = listText(index.data(Qt::DisplayRole).toString(), index.data(AboutRole).toString());
    }
};

QString canonical(const QString &device)
{
    const QString path = QFileInfo(device).canonicalFilePath();
    return path.isEmpty() ? device : path;
}

} // namespace

void AddSystemPorts(QComboBox *box, const QList<SystemPort> &ports)
{
    for (const SystemPort &port : ports) {
        const QString device = canonical(port.device);
        int row = -1;
        for (int i = 0; i < box->count() && row < 0; ++i) {
            if (canonical(box->itemText(i)) == device)
                row = i;
        }
        if (row < 0) {
            box->addItem(port.device);
            row = box->count() - 1;
        }
        box->setItemData(row, port.about(), AboutRole);
        if (!port.stableName.isEmpty())
            box->setItemData(row, port.stableName, Qt::ToolTipRole);
    }
    if (!dynamic_cast<PortItemDelegate *>(box->itemDelegate()))
        box->setItemDelegate(new PortItemDelegate(box));
    // The box sizes its list to the device names; the descriptions need more.
    box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + 24);
}

QString PortListText(const QComboBox *box, int row)
{
    return listText(box->itemText(row), box->itemData(row, AboutRole).toString());
}
