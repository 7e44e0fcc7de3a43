#pragma once
// A TCP connection behind the port interface: a byte stream to a Modbus TCP
// server, nothing more.  Its frames (MBAP header, transaction identifiers)
// are the TCP transport's (modbustransport.h).
//
// The device name is HOST:PORT (PORT defaults to 502; [v6-address]:PORT).
// open() looks the host up and connects, waiting at most connectTimeoutMs;
// it blocks for that long, so the link's worker makes it, never a window.
// A refused or dropped connection is a port fault with its cause.

#include "serialport.h"

class TcpPort : public SerialPort
{
public:
    static constexpr int DefaultPort = 502;
    static constexpr int DefaultConnectTimeoutMs = 2000;

    TcpPort() = default;
    ~TcpPort() override;
    TcpPort(const TcpPort &) = delete;
    TcpPort &operator=(const TcpPort &) = delete;

    // "host", "host:port", "[::1]:port": false for anything else (an empty
    // host, a port outside 1..65535).
    static bool splitAddress(const QString &address, QString *host, int *port);

    bool open(const QString &device) override;
    // A connection has no line settings: these succeed without effect.
    bool saveSettings() override { return isOpen(); }
    bool applySettings(const SerialSettings &) override { return isOpen(); }
    bool restoreSettings() override { return true; }
    int read(quint8 *buffer, int maximum, int waitMs) override;
    int write(const quint8 *data, int length) override;
    // The stream has no input to drop that the transport has not cut up.
    void discardInput() override {}
    bool close() override;
    bool isOpen() const override { return m_fd >= 0; }

    void setConnectTimeoutMs(int ms) { m_connectTimeoutMs = ms; }
    int connectTimeoutMs() const { return m_connectTimeoutMs; }

private:
    bool connectTo(const QString &host, int port);
    void fault(int code, const QString &text);

    int m_fd = -1;
    int m_connectTimeoutMs = DefaultConnectTimeoutMs;
};
