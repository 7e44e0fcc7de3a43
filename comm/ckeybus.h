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

    // One poll: positive when a frame was decoded (the bytes this poll read),
    // otherwise one of Result.
    int com_Listen(KeyBusCtx *ctx);

    double value() const { return m_value; }

    // Feeds the bytes of one poll to the frame assembly; same results as
    // com_Listen for what follows the poll.  Public so the rules are tested
    // without a port.
    int assemble(const quint8 *bytes, int count);

private:
    void reopen(KeyBusCtx *ctx);

    quint8 m_receive[KeyBusFrame::FrameSize] = {};
    quint8 m_frame[KeyBusFrame::AssemblyLimit] = {};
    int m_assembled = 0;
    double m_value = 0;
};
