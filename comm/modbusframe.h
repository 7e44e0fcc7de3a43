#pragma once
// Modbus-RTU frames as bytes: the protocol numbers, the CRC, building the
// three requests the drive understands, and deciding from the bytes alone
// whether a reply is complete and valid.  Nothing here touches a port or a
// clock, so every rule can be tested with byte strings.

#include <QString>
#include <QtGlobal>

namespace modbus {

constexpr quint8 ReadHoldingRegisters = 0x03;
constexpr quint8 WriteMultipleRegisters = 0x10;
// The drive's own function: one sample of up to four parameters.
constexpr quint8 ScopeSample = 0x40;
constexpr quint8 ExceptionFlag = 0x80;

constexpr quint8 IllegalFunction = 0x01;
constexpr quint8 IllegalDataAddress = 0x02;
constexpr quint8 IllegalDataValue = 0x03;
constexpr quint8 SlaveDeviceFailure = 0x04;

constexpr int MinSlave = 1;
constexpr int MaxSlave = 247;
constexpr int MaxReadQuantity = 125;
constexpr int MaxWriteQuantity = 123;
constexpr int MaxScopeChannels = 4;

// The longest frame the line may carry: 256 bytes, CRC included.  Buffers
// are a little larger so that a byte count at the limit is still in range.
constexpr int MaxFrameLength = 260;
constexpr int CrcLength = 2;
constexpr int ExceptionReplyLength = 5;

// Fixed part of the scope request; the drive defines bytes 2 to 5.
constexpr quint8 ScopeHeader[4] = {0x00, 0x00, 0x14, 0x00};
constexpr int ScopeHeaderLength = 9; // slave .. byte count
constexpr int ScopeChannelLength = 4; // 0x01, code low, code high, 0x00
constexpr quint8 ScopeChannelMark = 0x01;
constexpr int ScopeValueLength = 5; // int32 low byte first, format byte
// Format bytes: the value is in tenths, hundredths or thousandths.
constexpr quint8 ScopeTenths = 3;
constexpr quint8 ScopeHundredths = 4;
constexpr quint8 ScopeThousandths = 5;

// Bytes of a request before its channel list / data, by function.
constexpr int ReadRequestLength = 6;
constexpr int WriteRequestHeaderLength = 7;
constexpr int ReadReplyHeaderLength = 3; // slave, function, byte count
constexpr int WriteReplyLength = 8;

// CRC-16/MODBUS (reflected 0xA001, start 0xFFFF).  On the line the low byte
// goes first.
quint16 crc16(const quint8 *data, int length);
// Appends the CRC after `length` bytes; returns the new length.
int appendCrc(quint8 *frame, int length);
bool crcMatches(const quint8 *frame, int lengthWithCrc);

// Request builders: each writes the frame without CRC into `frame` (at
// least MaxFrameLength bytes) and returns its length.
int buildReadRequest(quint8 *frame, int slave, int address, int quantity);
int buildWriteRequest(quint8 *frame, int slave, int address, int quantity, const quint16 *values);
int buildScopeRequest(quint8 *frame, int slave, quint8 sequence, const int *codes, int count);

// The functions that look at a reply take the length of the check that
// follows its PDU: the CRC on a serial line, none over TCP (which checks its
// own bytes); a request is always station + PDU.

// The reply length a request asks for, check included; 0 for anything else.
int expectedReplyLength(const quint8 *request, int requestLength, int checkLength = CrcLength);

// The one list of outcomes of a request, from the bytes gathered so far
// (checkReply) to the link's end of a transaction (CModbus::poll_reply).
// A complete, valid reply gives its quantity instead.
enum ReplyResult {
    ReplyIncomplete = -1,
    ReplyRejected = -2, // exception reply, or an answer that does not fit the request
    ReplyBadCrc = -3,
    ReplyTimedOut = -4, // the link's: no valid reply in time
    // A valid frame from another station on a shared line: not ours, so the
    // link drops it like noise and goes on waiting.
    ReplyOtherStation = -5,
    // A valid frame from our station that answers an earlier request (a
    // write echo of another address, a scope sample of another sequence):
    // late, so the link drops it and goes on waiting for this request's.
    ReplyStale = -6,
};

// Length the reply will have once complete: the request's expectation, or
// an exception reply's five bytes once its function byte is in.
int replyLength(const quint8 *request, int requestLength, const quint8 *reply, int received,
                int checkLength = CrcLength);

// Whether the bytes gathered so far may begin the answer to `request`: the
// station, the function (or its exception) and what the answer's length
// follows from (a read's byte count, a scope sample's channel count), as far
// as they are in.  Stray bytes before an answer fail it and are skipped.
bool mayStartReply(const quint8 *request, int requestLength, const quint8 *reply, int received);

// Complete and valid: the request's quantity (0x03, 0x10) or channel count
// (0x40), ready for decodeReply.  Otherwise a ReplyResult.  Reads at most
// replyLength() bytes of `reply`.  Checked in the order a master must:
// length, CRC (when there is one), station address, function, then an exception.  What a
// reply echoes of its request (a write's address and quantity, a scope
// sample's header and sequence) must match, else it is ReplyStale.
int checkReply(const quint8 *request, int requestLength, const quint8 *reply, int received,
               int checkLength = CrcLength);

// The drive's exception code when checkReply found an exception reply from
// the requested station with a good CRC; 0 otherwise.
int exceptionCode(const quint8 *request, int requestLength, const quint8 *reply, int received,
                  int checkLength = CrcLength);

// An exception code in words with its number: "illegal data address (02)";
// `translated` gives the words in the language of the texts on screen.
QString exceptionText(int code, bool translated = false);

// A scope sample's value from its raw integer and format byte, and the
// decimals the format gives (0 for a format the drive leaves unscaled).
int scopeDecimals(quint8 format);
double scopeValue(qint32 raw, quint8 format);

// Decodes a reply that checkReply accepted.  0x03: quantity / 2 values, each
// a register pair high word first, into `registers`; 0x40: one scaled value
// per channel into `samples`.  0x10 carries no data.
void decodeReply(const quint8 *request, const quint8 *reply, quint32 *registers, double *samples);

} // namespace modbus
