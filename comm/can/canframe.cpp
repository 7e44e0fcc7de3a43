/*
 * Turns a received frame into a Reply and checks whether a reply answers the request in flight,
 * using only the frame's bytes. decode fills in the index and group only for read replies and
 * acknowledgements; an error report carries just its code.
 */
#include "canframe.h"

namespace canframe {

Reply decode(const VCI_CAN_OBJ &frame)
{
    Reply reply;
    if ((frame.id & 0xFFFF) != DriveReplyId || frame.remoteFlag || frame.dataLength < 1)
        return reply;
    const quint8 *d = frame.data;
    // Data lengths above 8 are clamped, so no byte past the data array is read.
    const int length = qMin<int>(frame.dataLength, 8);
    switch (d[0]) {
    case ReadCommand:
        if (length < 8)
            return reply;
        reply.kind = Kind::ReadReply;
        // The value is read low byte first from bytes 4-7, the same layout a write sends.
        reply.value = quint32(d[4]) | quint32(d[5]) << 8 | quint32(d[6]) << 16 | quint32(d[7]) << 24;
        break;
    case ErrorReport:
        if (length < 2)
            return reply;
        reply.kind = Kind::ErrorReport;
        reply.code = d[1];
        return reply;
    case WriteAck:
        if (length < 4)
            return reply;
        reply.kind = Kind::WriteAck;
        break;
    default:
        return reply;
    }
    reply.index = d[2];
    reply.group = d[3];
    return reply;
}

bool answers(const Reply &reply, quint32 request)
{
    if (reply.kind != Kind::ReadReply && reply.kind != Kind::WriteAck)
        return false;
    const quint8 command = quint8(request);
    // A read reply answers only a read request, and an acknowledgement only a write; the index and
    // group are compared with request bytes 2 and 3.
    if ((reply.kind == Kind::ReadReply) != (command == ReadCommand))
        return false;
    return reply.index == quint8(request >> 16) && reply.group == quint8(request >> 24);
}

} // namespace canframe
