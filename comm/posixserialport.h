#pragma once
// A serial port as a raw termios file descriptor, read with poll().

#include "serialport.h"

#include <termios.h>

class PosixSerialPort : public SerialPort
{
public:
    PosixSerialPort() = default;
    ~PosixSerialPort() override;
    PosixSerialPort(const PosixSerialPort &) = delete;
    PosixSerialPort &operator=(const PosixSerialPort &) = delete;

    bool open(const QString &device) override;
    bool saveSettings() override;
    bool applySettings(const SerialSettings &settings) override;
    int read(quint8 *buffer, int maximum, int waitMs) override;
    int write(const quint8 *data, int length) override;
    void discardInput() override;
    bool restoreSettings() override;
    bool close() override;
    bool isOpen() const override { return m_fd >= 0; }
    bool currentSettings(SerialSettings *settings) const override;

private:
    int m_fd = -1;
    QString m_device;
    // A pseudo-terminal named by its /dev/pts path, as first opened (when it
    // was made, to the kernel's clock tick): once it is gone, another
    // terminal that gets its number is not ours to open.
    bool m_ptyKnown = false;
    qint64 m_ptyBornNs = 0;
    bool m_saved = false;
    struct termios m_savedSettings {};
};
