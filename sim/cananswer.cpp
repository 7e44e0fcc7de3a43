/*
 * Translates between CAN frames and the drive's requests. parse recognises a request, and answer
 * asks a Store to read or write the parameter, then builds the reply frame through reply. The
 * caller supplies the store and the time stamp, so the same path serves any source of values.
 */
#include "cananswer.h"

namespace sim {
namespace can {

bool parse(const VCI_CAN_OBJ &frame, Request *request)
{
    if (frame.id != RequestId || !frame.extendedFlag || frame.remoteFlag || frame.dataLength < 4)
        return false;
    Request r;
    r.index = frame.data[2];
    r.group = frame.data[3];
    // A write with fewer than 8 data bytes falls through with kind Unknown, and it is later
    // answered with an UnknownCommand report.
    if (frame.data[0] == ReadCommand) {
        r.kind = Request::Read;
    } else if (frame.data[0] == WriteCommand && frame.dataLength == 8) {
        r.kind = Request::Write;
        r.value = uint32_t(frame.data[4]) | uint32_t(frame.data[5]) << 8 | uint32_t(frame.data[6]) << 16
                  | uint32_t(frame.data[7]) << 24;
    }
    *request = r;
    return true;
}

VCI_CAN_OBJ reply(uint8_t command, uint8_t byte1, uint8_t index, uint8_t group, uint32_t value, uint32_t timeStamp)
{
    VCI_CAN_OBJ frame{};
    frame.id = ReplyId;
    frame.timeStamp = timeStamp;
    frame.timeFlag = 1;
    frame.extendedFlag = 1;
    frame.dataLength = 8;
    frame.data[0] = command;
    frame.data[1] = byte1;
    frame.data[2] = index;
    frame.data[3] = group;
    // Low byte first: a value of 0x12345678 puts 0x78 in byte 4 and 0x12 in byte 7.
    for (int i = 0; i < 4; ++i)
        frame.data[4 + i] = uint8_t(value >> (8 * i));
    return frame;
}

bool answer(const Request &request, Store &store, VCI_CAN_OBJ *out, uint32_t timeStamp)
{
    uint32_t value = 0;
    // Stays UnknownCommand for an Unknown request, which is then reported without asking the
    // store.
    int code = UnknownCommand;
    if (request.kind == Request::Read)
        code = store.read(request.group, request.index, &value);
    else if (request.kind == Request::Write)
        code = store.write(request.group, request.index, request.value);
    if (code == Store::Silent)
        return false;
    if (code != 0)
        *out = reply(ErrorReport, uint8_t(code), request.index, request.group, 0, timeStamp);
    else if (request.kind == Request::Read)
        *out = reply(ReadCommand, 0, request.index, request.group, value, timeStamp);
    else
        *out = reply(WriteAck, 0, request.index, request.group, 0, timeStamp);
    return true;
}

} // namespace can
} // namespace sim
