#include "systemports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <fcntl.h>
#include <unistd.h>

namespace {

QString readAttribute(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll()).simplified();
}

// Most ttyS entries are placeholders without a UART.  The kernel says which
// (port type 0 is none); without that word, only a port that opens counts.
// The probe never waits on the modem lines.
bool hasUart(const QString &device, const QString &ttyClassDir)
{
    const QString type = readAttribute(ttyClassDir + QStringLiteral("/type"));
    if (!type.isEmpty())
        return type != QLatin1String("0");
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// The USB device above the tty's interface holds the maker and product
// strings; a few levels up is as far as they ever sit.
QString usbDescription(const QString &ttyClassDir, const QString &sysRoot)
{
    QString dir = QFileInfo(ttyClassDir + QStringLiteral("/device")).canonicalFilePath();
    const QString root = QFileInfo(sysRoot).canonicalFilePath();
    for (int level = 0; level < 4 && !dir.isEmpty() && dir.startsWith(root) && dir != root; ++level) {
        const QString product = readAttribute(dir + QStringLiteral("/product"));
        if (!product.isEmpty()) {
            const QString maker = readAttribute(dir + QStringLiteral("/manufacturer"));
            if (maker.isEmpty() || product.startsWith(maker, Qt::CaseInsensitive))
                return product;
            return maker + QLatin1Char(' ') + product;
        }
        dir = QFileInfo(dir).path();
    }
    return QString();
}

} // namespace

QString SystemPort::about() const
{
    if (!description.isEmpty())
        return description;
    return stableName.isEmpty() ? QString() : QFileInfo(stableName).fileName();
}

QList<SystemPort> ListSystemPorts(const QString &devRoot, const QString &sysRoot)
{
    // by-id entries are links to the device nodes; keyed by where they lead.
    QHash<QString, QString> stableNames;
    const QDir byId(devRoot + QStringLiteral("/serial/by-id"));
    for (const QFileInfo &link : byId.entryInfoList(QDir::System | QDir::Files, QDir::Name))
        stableNames.insert(link.canonicalFilePath(), link.absoluteFilePath());

    QList<SystemPort> ports;
    const QDir dev(devRoot);
    const QStringList patterns{QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*"), QStringLiteral("ttyS*")};
    for (const QFileInfo &info : dev.entryInfoList(patterns, QDir::System | QDir::Files, QDir::Name)) {
        const QString name = info.fileName();
        const QString ttyClassDir = sysRoot + QStringLiteral("/class/tty/") + name;
        if (name.startsWith(QLatin1String("ttyS")) && !hasUart(info.absoluteFilePath(), ttyClassDir))
            continue;
        SystemPort port;
        port.device = info.absoluteFilePath();
        port.stableName = stableNames.value(info.canonicalFilePath());
        port.description = usbDescription(ttyClassDir, sysRoot);
        ports.append(port);
    }
    return ports;
}
