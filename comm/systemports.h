#pragma once
// The serial ports this machine has, with what the system knows of each:
// the stable name under /dev/serial/by-id (it survives re-plugging, unlike
// ttyUSB0) and the adapter's own description (maker and product, as the
// USB device reports them).

#include <QList>
#include <QString>

struct SystemPort
{
    QString device; // /dev/ttyUSB0
    QString stableName; // /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0, or empty
    QString description; // "FTDI FT232R USB UART", or empty

    // The description, else the stable name's last part, else empty.
    QString about() const;
};

// USB serial adapters (ttyUSB*, ttyACM*) and on-board UARTs (ttyS* that have
// one behind them), in name order.  The roots are parameters so that tests
// can lay out a machine's /dev and /sys of their own.
QList<SystemPort> ListSystemPorts(const QString &devRoot = QStringLiteral("/dev"),
    const QString &sysRoot = QStringLiteral("/sys"));
