#include "portlist.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// The port box with the system's ports added: the box's text stays the
// device to open, the open list tells the user which adapter it is.
class TstPortList : public QObject
{
    Q_OBJECT

private slots:
    void listedPortsFirstThenSystemPorts();
};

void TstPortList::listedPortsFirstThenSystemPorts()
{
    QTemporaryDir root;
    const QString usb0 = root.filePath("ttyUSB0");
    const QString usb1 = root.filePath("ttyUSB1");
    const QString byId = root.filePath("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    for (const QString &device : {usb0, usb1}) {
        QFile f(device);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::link(usb0, byId));

    // The settings file lists COM1 and the FTDI adapter by its stable name.
    QComboBox box;
    box.addItems({"COM1", byId});
    box.setCurrentIndex(1);
    AddSystemPorts(&box, {{usb0, byId, "FTDI FT232R USB UART"}, {usb1, QString(), "USB Serial"}});

    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.itemText(i);
    QCOMPARE(texts, (QStringList{"COM1", byId, usb1}));
    QCOMPARE(box.currentIndex(), 1);
    QCOMPARE(box.currentText(), byId);
    QCOMPARE(PortListText(&box, 0), QStringLiteral("COM1"));
    QCOMPARE(PortListText(&box, 1), byId + "   FTDI FT232R USB UART");
    QCOMPARE(PortListText(&box, 2), usb1 + "   USB Serial");
    QCOMPARE(box.itemData(1, Qt::ToolTipRole).toString(), byId);

    // The open list is wide enough for the descriptions.
    const QFontMetrics metrics(box.view()->font());
    QVERIFY(box.view()->minimumWidth() > metrics.horizontalAdvance(PortListText(&box, 1)));
}

QTEST_MAIN(TstPortList)
#include "tst_portlist.moc"
