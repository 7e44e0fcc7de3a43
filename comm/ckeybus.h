#pragma once
// Silent listener on the drive's keypad bus: picks the display frames out of
// the byte stream and turns the five seven-segment characters back into the
// number the keypad shows.  It never transmits.

#include "basefun.h"
#include "keybusframe.h"
#include "rtuport.h"

struct KeyBusCtx
{
    // Fixed for the keypad bus; never used for sending.
    static constexpr int KeypadAddress = 0x88;

    int slave = KeypadAddress;
    int pollWaitMs = 1;
    RtuPort port;
};

class CKeyBus : public basefun
{
public:
    enum Result {
        NothingRead = -1,
        PortFault = -2,
        NothingTaken = -3,
        Incomplete = -20,
        BadChecksum = -30,
        // The frame is whole and sound, but its display shows no number.
        NotANumber = -40,
    };

    CKeyBus() = default;
    CKeyBus(const CKeyBus &) = delete;
    CKeyBus &operator=(const CKeyBus &) = delete;

    // `reserved` is the poll wait in microseconds; it is rounded down to whole
    // milliseconds, at least 1.  None for a parity other than 'N'/'E'/'O' or a
    // device name longer than a port record holds.
    KeyBusCtx *new_rtu(const QString &device, int baud, char parity, int dataBits, int stopBits, int reserved);
    int connect(KeyBusCtx *ctx);
    void close(KeyBusCtx *ctx);
    void free(KeyBusCtx *ctx);

    // One poll of whatever has come: positive when the newest frame it
    // completed showed a number (the bytes this poll read), otherwise one of
    // Result for the newest frame (Incomplete: none was completed).  Frames
    // that came before the newest one in the same poll are passed over.
    int com_Listen(KeyBusCtx *ctx);
    // Drops what the port holds and any frame begun: listening starts afresh.
    void discardPending(KeyBusCtx *ctx);

    double value() const { return m_value; }

    // Feeds the bytes of one poll to the frame assembly: 0 when the newest
    // frame completed showed a number, else as com_Listen.  A frame begun at
    // the end of a poll is completed by the next.  Public so the rules are
    // tested without a port.
    int assemble(const quint8 *bytes, int count);

private:
    void reopen(KeyBusCtx *ctx);
    // Checks and decodes the frame just assembled.
    int finishFrame();

    // What one poll takes: a listener that turns slower than frames come
    // gets several at once.
    quint8 m_receive[RtuPort::ReadBufferSize] = {};
    quint8 m_frame[KeyBusFrame::AssemblyLimit] = {};
    int m_assembled = 0;
    double m_value = 0;
};
