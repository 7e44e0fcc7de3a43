/*
 * Listens on the keypad bus's serial port and turns display frames into a number. new_rtu checks
 * the settings and builds the context, connect opens the port, and com_Listen polls it. On a
 * failed poll com_Listen reopens the port; otherwise it feeds the bytes to assemble. assemble
 * keeps a frame that is only partly received in m_frame and m_assembled from one poll to the next,
 * and finishFrame checks each whole frame's checksum and decodes its display into m_value.
 */
#include "ckeybus.h"
#include "framelog.h"

#include <cmath>
#include <cstdio>

KeyBusCtx *CKeyBus::new_rtu(const QString &device, int baud, char parity, int dataBits, int stopBits, int reserved)
{
    // The parity check comes first; when it fails, nothing is allocated.
    if (parity != 'N' && parity != 'E' && parity != 'O')
        return nullptr;
    if (device.size() > RtuPort::MaxDeviceLength)
        return nullptr;
    auto *ctx = new KeyBusCtx;
    ctx->port.device = device;
    ctx->port.baud = baud;
    ctx->port.parity = parity;
    ctx->port.dataBits = quint8(dataBits);
    ctx->port.stopBits = quint8(stopBits);
    // The wait is given in microseconds: 2500 gives 2 ms, and 500 rounds to 0, which is raised to
    // 1.
    ctx->pollWaitMs = qMax(1, reserved / 1000);
    // A new context never continues a frame begun on the old one.
    m_assembled = 0;
    return ctx;
}

int CKeyBus::connect(KeyBusCtx *ctx)
{
    RtuPort &port = ctx->port;
    WriteSysRecord(QStringLiteral("CKeyBus:Opening %1at %2 bauds,data is %3,%4")
                       .arg(port.device)
                       .arg(port.baud)
                       .arg(port.dataBits)
                       .arg(port.stopBits));
    const SerialPort &serial = *port.serial;
    // Only Done gives 0; each failing step logs in its own way and gives -1.
    switch (rtu_open(port, *this)) {
    case PortStep::Done:
        return 0;
    case PortStep::Open:
        std::fprintf(stderr, "ERROR Can't open the device %s (%s)\n", qPrintable(port.device),
                     qPrintable(serial.errorString()));
        break;
    case PortStep::GetSettings:
        WriteSysRecord(QStringLiteral("GetCommState"));
        WriteSysRecord(QStringLiteral("CKeyBus:ERROR Error getting configuration ,LastError ")
                       + QString::number(serial.errorCode()));
        break;
    case PortStep::ApplySettings:
        WriteSysRecord(QStringLiteral("SetCommState\n"));
        break;
    }
    return -1;
}

void CKeyBus::close(KeyBusCtx *ctx)
{
    if (ctx)
        ctx->port.closePort(*this);
}

void CKeyBus::free(KeyBusCtx *ctx)
{
    if (!ctx)
        return;
    close(ctx);
    delete ctx;
}

void CKeyBus::reopen(KeyBusCtx *ctx)
{
    // What connect returns is not checked here; the next poll meets a port that is still closed.
    close(ctx);
    connect(ctx);
}

int CKeyBus::com_Listen(KeyBusCtx *ctx)
{
    // The caller sees one of three values: nothing ready gives NothingRead, a select error reopens
    // the port and gives PortFault, and a read of nothing reopens it and gives NothingTaken.
    const int ready = rtu_select(ctx->port, int(sizeof m_receive), ctx->pollWaitMs);
    if (ready == 0)
        return NothingRead;
    if (ready < 0) {
        reopen(ctx);
        WriteSysRecord(QStringLiteral(" ser_select Some kind of error"));
        return PortFault;
    }
    const int count = rtu_take(ctx->port, m_receive, int(sizeof m_receive));
    if (count <= 0) {
        reopen(ctx);
        return NothingTaken;
    }
    const int result = assemble(m_receive, count);
    // Example: a poll of 22 bytes whose newest completed frame is good returns 22.
    return result == 0 ? count : result;
}

void CKeyBus::discardPending(KeyBusCtx *ctx)
{
    m_assembled = 0;
    if (!ctx || !ctx->port.isOpen())
        return;
    // At most 64 reads with no wait, then the input is discarded, so a bus that never pauses
    // cannot hold discardPending in this loop.
    ctx->port.readCount = 0;
    // Bounded: a bus that never pauses must not hold the start.
    for (int round = 0; round < 64; ++round) {
        if (ctx->port.serial->read(m_receive, int(sizeof m_receive), 0) <= 0)
            break;
    }
    ctx->port.serial->discardInput();
}

int CKeyBus::assemble(const quint8 *bytes, int count)
{
    using namespace KeyBusFrame;
    int result = Incomplete;
    for (int i = 0; i < count; ++i) {
        if (m_assembled == 0) {
            // A frame starts only where 0x88 is followed by 0x0B within this poll.
            if (bytes[i] == Start && i + 1 < count && bytes[i + 1] == Length)
                m_frame[m_assembled++] = Start;
            continue;
        }
        // The Length byte that confirmed the start is stored here as the second byte on the next
        // turn. From then on every byte is taken, without checks, until FrameSize.
        m_frame[m_assembled++] = bytes[i];
        if (m_assembled == FrameSize) {
            m_assembled = 0;
            // Only the newest frame finished in this poll decides the result; earlier ones are
            // overwritten.
            result = finishFrame();
        }
    }
    return result;
}

int CKeyBus::finishFrame()
{
    using namespace KeyBusFrame;
    // Every whole frame is logged, bad ones included, before it is checked.
    FrameLog::instance().record(CapturedFrame::KeyBus, CapturedFrame::Received, m_frame, FrameSize);
    const quint16 computed = checksum(m_frame);
    // The checksum is little-endian: 0x34 at byte 9 and 0x12 at byte 10 give 0x1234. A mismatch
    // logs both sums in hex, run together.
    const quint16 received = quint16(m_frame[9] | (m_frame[10] << 8));
    if (computed != received) {
        FrameLog::instance().count(FrameLog::CrcErrors);
        WriteSysRecord(QString::number(computed, 16) + QString::number(received, 16));
        return BadChecksum;
    }
    const double shown = decodeDisplay(m_frame + 2);
    // A display with no number leaves m_value at the last good reading.
    if (std::isnan(shown))
        return NotANumber;
    m_value = shown;
    return 0;
}
