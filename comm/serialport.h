#pragma once
// The serial port as the links need it, and nothing more.  The links reach a
// port only through this interface, so tests can put a scripted port behind
// it where a pseudo-terminal cannot show a case.
//
// Not a QObject on purpose: requests are written on the GUI thread and replies
// gathered on a worker thread that has no event loop; a plain descriptor is
// safe from both.

#include <QString>
#include <QtGlobal>
#include <memory>

struct SerialSettings
{
    int baud = 9600;
    int dataBits = 8; // 5..8; anything else is taken as 8
    int stopBits = 1; // 1, anything else is taken as 2
    char parity = 'N'; // 'N' none, 'E' even, anything else odd
};

class SerialPort
{
public:
    // A write gives up when the line has not taken every byte by then.
    static constexpr int WriteLimitMs = 1000;

    virtual ~SerialPort() = default;

    // Opens `device` for reading and writing, for this process alone: while
    // it is open, a second opener is refused with "in use".
    virtual bool open(const QString &device) = 0;
    // Keeps the port's current settings for restoreSettings().
    virtual bool saveSettings() = 0;
    // Raw binary, no XON/XOFF, parity checked for 'E' and 'O', handshake
    // lines as found.  A rate outside the standard list runs at 9600.
    virtual bool applySettings(const SerialSettings &settings) = 0;
    // Waits up to waitMs for input, then reads what has arrived, at most
    // `maximum` bytes.  Returns the count read, 0 when nothing came, -1 on a
    // port fault (the far side gone counts as one).
    virtual int read(quint8 *buffer, int maximum, int waitMs) = 0;
    // Writes all `length` bytes or fails; returns length or -1.
    virtual int write(const quint8 *data, int length) = 0;
    // Drops input that arrived but was not read yet.
    virtual void discardInput() = 0;
    virtual bool restoreSettings() = 0;
    virtual bool close() = 0;
    virtual bool isOpen() const = 0;
    // The settings the port runs with as its driver keeps them (a driver may
    // drop what it cannot do); false when it cannot tell.
    virtual bool currentSettings(SerialSettings *settings) const
    {
        (void)settings;
        return false;
    }
    // Closes the port for a fault found above it (a peer that speaks
    // another protocol); errorString() then names it.
    void closeWithError(int code, const QString &text)
    {
        close();
        setError(code, text);
    }

    // The system's reason for the last failure, and its error number.
    QString errorString() const { return m_errorString; }
    int errorCode() const { return m_errorCode; }

    // The rates a port is set to as asked; any other rate runs at 9600.
    static bool isStandardBaud(int baud);
    // Those rates, ascending, as "110, 300, ..., 115200".
    static QString standardBaudList();

    // The operating system's port (termios on POSIX).
    static std::unique_ptr<SerialPort> createSystemPort();

protected:
    void setError(int code, const QString &text)
    {
        m_errorCode = code;
        m_errorString = text;
    }
    // Sets the error from errno-style `code`, with the hints a user needs.
    void setSystemError(int code);

private:
    QString m_errorString;
    int m_errorCode = 0;
};
