#pragma once
// How a simulated drive answers on CAN: requests with the extended
// identifier 0x18FF0524 (read: command 0x10, 4 data bytes; write: command
// 0x41, value in data bytes 4-7, low byte first), replies with the
// identifier 0x18FF1103.  The simulated adapter library and drivesim on a
// CAN bus both answer through it, each from its own store of values.

#include "controlcan.h"

#include <cstdint>

namespace sim {
namespace can {

constexpr uint32_t RequestId = 0x18FF0524;
constexpr uint32_t ReplyId = 0x18FF1103;
constexpr uint8_t ReadCommand = 0x10;
constexpr uint8_t WriteCommand = 0x41;
constexpr uint8_t ErrorReport = 0x90;
constexpr uint8_t WriteAck = 0x41;
// The drive's own error codes.
constexpr uint8_t UnknownCommand = 1;
constexpr uint8_t NoSuchParameter = 2;

struct Request
{
    enum Kind { Read, Write, Unknown };
    Kind kind = Unknown;
    uint8_t group = 0;
    uint8_t index = 0;
    uint32_t value = 0; // a write's
};

// False for a frame that is not a request to the drive (another identifier,
// standard or remote, shorter than 4 bytes); a request with an unknown
// command is one, of kind Unknown.
bool parse(const VCI_CAN_OBJ &frame, Request *request);

// A reply frame: command byte, byte 1 (an error report's code), the
// parameter, and a read reply's value in bytes 4-7.
// `timeStamp` counts tenths of a millisecond, as adapters do.
VCI_CAN_OBJ reply(uint8_t command, uint8_t byte1, uint8_t index, uint8_t group, uint32_t value = 0,
                  uint32_t timeStamp = 0);

// Where the values come from.  Each returns 0 when done, an error code for
// the drive to report, or Silent for a request the drive leaves unanswered.
class Store
{
public:
    static constexpr int Silent = -1;
    virtual ~Store() = default;
    virtual int read(uint8_t group, uint8_t index, uint32_t *value) = 0;
    virtual int write(uint8_t group, uint8_t index, uint32_t value) = 0;
};

// The drive's answer to `request`: the value, the acknowledgement of a
// write, or an error report (UnknownCommand, or the store's code).  False
// when the store leaves it unanswered.
bool answer(const Request &request, Store &store, VCI_CAN_OBJ *reply, uint32_t timeStamp = 0);

} // namespace can
} // namespace sim
