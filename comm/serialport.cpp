/*
 * Keeps the one list of baud rates a port is set to as asked, and turns an errno-style code into
 * the message the links show.
 */
#include "serialport.h"

#include <QStringList>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace {
const int StandardBauds[] = {110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
}

bool SerialPort::isStandardBaud(int baud)
{
    for (int b : StandardBauds) {
        if (b == baud)
            return true;
    }
    return false;
}

QString SerialPort::standardBaudList()
{
    QStringList rates;
    for (int b : StandardBauds)
        rates << QString::number(b);
    return rates.join(QStringLiteral(", "));
}

void SerialPort::setSystemError(int code)
{
    QString text = QString::fromLocal8Bit(std::strerror(code));
    if (code == EACCES || code == EPERM) {
        // Group membership is read at login, hence the second half.
        const passwd *user = getpwuid(geteuid());
        // The hint names the effective user from the password database, or the literal "$USER"
        // when getpwuid finds no entry for it.
        text += QStringLiteral(": the user needs to be a member of the dialout group "
                               "(sudo usermod -aG dialout %1, then log out and in again)")
                    .arg(user ? QString::fromLocal8Bit(user->pw_name) : QStringLiteral("$USER"));
    }
    else if (code == EBUSY)
        text += QStringLiteral(": the port is in use by another program");
    // Both the number and the text are replaced, so errorString() always describes the latest
    // failure.
    setError(code, text);
}
