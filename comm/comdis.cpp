#include "comdis.h"

ComDis::ComDis()
{
    m_protocol = ModbusRtuProtocol;
    // The worker is made stopped already; this also waits until it is.
    m_serial.StopThread();
}

bool ComDis::SetProtocal(const QByteArray &device, int baud, char parity, int dataBits, int stopBits, int slave,
                         int protocol, int reserved)
{
    m_protocol = protocol;
    WriteSysRecord(QStringLiteral("Set Protocal is ") + QString::number(protocol));
    const QString name = QString::fromLocal8Bit(device);
    bool opened = false;
    if (protocol == ModbusRtuProtocol)
        opened = m_serial.InitModbus(name, baud, parity, dataBits, stopBits, slave, reserved);
    else if (protocol == KeyBusProtocol)
        opened = m_serial.InitKeyboardBus(name, baud, parity, dataBits, stopBits, reserved);
    if (opened)
        m_serial.StartThread();
    return opened;
}

void ComDis::OpenCan()
{
    m_protocol = CanProtocol;
    // Returns once the serial worker has left its loop.
    m_serial.StopThread();
    m_can.Open();
}

bool ComDis::ReadPara(quint8 group, quint8 index, quint32 *dest, int count)
{
    switch (m_protocol) {
    case ModbusRtuProtocol:
        return m_serial.ReadPara(group, index, dest, count);
    case CanProtocol:
        return m_can.ReadPara(group, index, dest, count);
    default:
        return false;
    }
}

bool ComDis::WritePara(quint8 group, quint8 index, quint32 value)
{
    return m_protocol == ModbusRtuProtocol && m_serial.WritePara(group, index, value);
}

bool ComDis::DownloadTable(const qint32 *values, int count)
{
    if (m_protocol != ModbusRtuProtocol) {
        WriteSysRecord(QStringLiteral("DownloadTable: the table goes to the drive over Modbus-RTU only"));
        return false;
    }
    if (m_tableAddress < 0) {
        WriteSysRecord(QStringLiteral("DownloadTable: the series catalogue gives no [TableAddr]"));
        return false;
    }
    if (count != TableValues) {
        WriteSysRecord(QStringLiteral("DownloadTable: %1 values, the table holds %2").arg(count).arg(TableValues));
        return false;
    }
    return m_serial.WriteTable(m_tableAddress, values, count);
}

bool ComDis::StartScope(int mode)
{
    if (m_protocol != ModbusRtuProtocol && m_protocol != KeyBusProtocol)
        return false;
    WriteSysRecord(QStringLiteral("ScopeMode ") + QString::number(mode));
    return m_serial.StartScope(mode);
}

QString ComDis::ExceptionText(int code)
{
    const QString number = QStringLiteral("(%1)").arg(code, 2, 16, QLatin1Char('0')).toUpper();
    switch (code) {
    case 0x01:
        return QStringLiteral("illegal function ") + number;
    case 0x02:
        return QStringLiteral("illegal data address ") + number;
    case 0x03:
        return QStringLiteral("illegal data value ") + number;
    case 0x04:
        return QStringLiteral("device failure ") + number;
    default:
        return QStringLiteral("exception ") + number;
    }
}
