/*
 * Listens for keypad display frames on a serial port through m_link. open builds and connects a
 * context, close frees it and returns its device name, and listen polls once for a frame and
 * reports a number, no number or nothing heard.
 */
#include "keybuslistener.h"

KeyBusListener::~KeyBusListener()
{
    m_link.free(m_ctx);
}

bool KeyBusListener::open(const QString &device, int baud, char parity, int dataBits, int stopBits, int reserved,
                          QString *portReason)
{
    close();
    m_ctx = m_link.new_rtu(device, baud, parity, dataBits, stopBits, reserved);
    if (!m_ctx)
        return false;
    if (m_link.connect(m_ctx) == -1) {
        *portReason = m_ctx->port.serial->errorString();
        return false;
    }
    m_silence = 0;
    return true;
}

QString KeyBusListener::close()
{
    if (!m_ctx)
        return QString();
    const QString device = m_ctx->port.device;
    m_link.free(m_ctx);
    m_ctx = nullptr;
    return device;
}

KeyBusListener::Heard KeyBusListener::listen(double *value, QStringList &log)
{
    // After more than SilentCycles polls without a frame, the port is closed and reconnected, and
    // that poll reports NoFrame.
    if (m_silence++ > SilentCycles) {
        m_link.close(m_ctx);
        if (m_link.connect(m_ctx) != 0)
            log << QStringLiteral("ReOpen Comm Could not connect serial port!");
        m_silence = 0;
        log << QStringLiteral("Open Comm Again");
        return NoFrame;
    }
    const int result = m_link.com_Listen(m_ctx);
    // A frame that shows no number still counts as heard and resets the silence count.
    if (result == CKeyBus::NotANumber) {
        m_silence = 0;
        return NotANumber;
    }
    if (result <= 0)
        return NoFrame;
    *value = m_link.value();
    m_silence = 0;
    return Number;
}
