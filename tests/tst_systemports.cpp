#include "systemports.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// A machine's /dev and /sys as the kernel lays them out for a USB serial
// adapter (ttyUSB: interface, then the USB device with its strings), a
// CDC-ACM device, an on-board UART and ttyS placeholders.
class TstSystemPorts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void adaptersAreDescribed();
    void placeholdersAreLeftOut();
    void emptyMachine();

private:
    void file(const QString &path, const QByteArray &content = QByteArray());
    void link(const QString &path, const QString &target);
    QString dev() const { return m_root->path() + QStringLiteral("/dev"); }
    QString sys() const { return m_root->path() + QStringLiteral("/sys"); }

    QScopedPointer<QTemporaryDir> m_root;
};

void TstSystemPorts::file(const QString &path, const QByteArray &content)
{
    const QString full = m_root->filePath(path);
    QVERIFY(QDir().mkpath(QFileInfo(full).path()));
    QFile f(full);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

void TstSystemPorts::link(const QString &path, const QString &target)
{
    const QString full = m_root->filePath(path);
    QVERIFY(QDir().mkpath(QFileInfo(full).path()));
    QVERIFY(QFile::link(target, full));
}

void TstSystemPorts::init()
{
    m_root.reset(new QTemporaryDir);
    QVERIFY(m_root->isValid());
    const QString usb = QStringLiteral("sys/devices/pci0000:00/0000:00:14.0/usb1/1-2");
    // FTDI adapter: strings on the USB device, two levels above the tty.
    file(QStringLiteral("dev/ttyUSB0"));
    file(usb + QStringLiteral("/manufacturer"), "FTDI\n");
    file(usb + QStringLiteral("/product"), "FT232R USB UART\n");
    file(usb + QStringLiteral("/1-2:1.0/ttyUSB0/uevent"));
    link(QStringLiteral("sys/class/tty/ttyUSB0/device"), m_root->filePath(usb + QStringLiteral("/1-2:1.0/ttyUSB0")));
    link(QStringLiteral("dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"), QStringLiteral("../../ttyUSB0"));
    // CH340: no manufacturer string, and no by-id link (udev not run).
    const QString ch340 = QStringLiteral("sys/devices/pci0000:00/0000:00:14.0/usb1/1-3");
    file(QStringLiteral("dev/ttyUSB1"));
    file(ch340 + QStringLiteral("/product"), "USB Serial\n");
    file(ch340 + QStringLiteral("/1-3:1.0/ttyUSB1/uevent"));
    link(QStringLiteral("sys/class/tty/ttyUSB1/device"), m_root->filePath(ch340 + QStringLiteral("/1-3:1.0/ttyUSB1")));
    // CDC-ACM: the interface is the tty's device; the maker repeats in the product.
    const QString acm = QStringLiteral("sys/devices/pci0000:00/0000:00:14.0/usb1/1-4");
    file(QStringLiteral("dev/ttyACM0"));
    file(acm + QStringLiteral("/manufacturer"), "Acme");
    file(acm + QStringLiteral("/product"), "Acme RS485 Bridge");
    link(QStringLiteral("sys/class/tty/ttyACM0/device"), m_root->filePath(acm + QStringLiteral("/1-4:1.0")));
    file(acm + QStringLiteral("/1-4:1.0/interface"), "CDC Abstract Control Model\n");
    link(QStringLiteral("dev/serial/by-id/usb-Acme_RS485_Bridge_0001-if00"), QStringLiteral("../../ttyACM0"));
    // On-board UART (type 4: 16550A) and placeholders (type 0).
    file(QStringLiteral("dev/ttyS0"));
    file(QStringLiteral("sys/class/tty/ttyS0/type"), "4\n");
    file(QStringLiteral("dev/ttyS1"));
    file(QStringLiteral("sys/class/tty/ttyS1/type"), "0\n");
    file(QStringLiteral("dev/ttyS2"));
    file(QStringLiteral("sys/class/tty/ttyS2/type"), "0\n");
    // Not serial ports.
    file(QStringLiteral("dev/tty0"));
    file(QStringLiteral("dev/ttyprintk"));
}

void TstSystemPorts::adaptersAreDescribed()
{
    const QList<SystemPort> ports = ListSystemPorts(dev(), sys());
    QStringList devices, stable, about;
    for (const SystemPort &p : ports) {
        devices << QFileInfo(p.device).fileName();
        stable << QFileInfo(p.stableName).fileName();
        about << p.about();
    }
    QCOMPARE(devices, (QStringList{"ttyACM0", "ttyS0", "ttyUSB0", "ttyUSB1"}));
    QCOMPARE(stable, (QStringList{"usb-Acme_RS485_Bridge_0001-if00", "", "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", ""}));
    QCOMPARE(about, (QStringList{"Acme RS485 Bridge", "", "FTDI FT232R USB UART", "USB Serial"}));
    QCOMPARE(ports.at(2).device, dev() + QStringLiteral("/ttyUSB0"));
    QCOMPARE(ports.at(2).stableName, dev() + QStringLiteral("/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));

    // Without the kernel's strings the stable name is what tells adapters apart.
    QVERIFY(QFile::remove(m_root->filePath("sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/product")));
    QCOMPARE(ListSystemPorts(dev(), sys()).at(2).about(), QStringLiteral("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));
}

// Without the kernel's port type a ttyS counts when it opens; one that does
// not (a missing node behind a dangling link) is left out.
void TstSystemPorts::placeholdersAreLeftOut()
{
    QVERIFY(QFile::remove(m_root->filePath("sys/class/tty/ttyS0/type")));
    link(QStringLiteral("dev/ttyS3"), QStringLiteral("/nonexistent/ttyS3"));
    QStringList devices;
    for (const SystemPort &p : ListSystemPorts(dev(), sys()))
        devices << QFileInfo(p.device).fileName();
    QCOMPARE(devices, (QStringList{"ttyACM0", "ttyS0", "ttyUSB0", "ttyUSB1"}));
}

void TstSystemPorts::emptyMachine()
{
    QTemporaryDir empty;
    QVERIFY(ListSystemPorts(empty.path() + "/dev", empty.path() + "/sys").isEmpty());
}

QTEST_GUILESS_MAIN(TstSystemPorts)
#include "tst_systemports.moc"
