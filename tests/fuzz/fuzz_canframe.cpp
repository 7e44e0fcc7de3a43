// Feeds arbitrary adapter records to the CAN frame rules.  Built with ASan
// and UBSan (scripts/fuzz.sh): a read past the frame, or a frame taken for
// the drive's that the rules say is not, is a finding.
//
// Input: 4 bytes of a pending request (data bytes 0-3), then records of
// sizeof(VCI_CAN_OBJ) bytes as the adapter hands them over.

#include "canframe.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    quint32 request;
    std::memcpy(&request, data, 4);
    data += 4;
    size -= 4;
    for (; size >= sizeof(VCI_CAN_OBJ); data += sizeof(VCI_CAN_OBJ), size -= sizeof(VCI_CAN_OBJ)) {
        VCI_CAN_OBJ frame;
        std::memcpy(&frame, data, sizeof frame);
        const canframe::Reply reply = canframe::decode(frame);
        if (reply.kind == canframe::Kind::None) {
            if (canframe::answers(reply, request))
                abort();
            continue;
        }
        if ((frame.id & 0xFFFF) != canframe::DriveReplyId || frame.remoteFlag || frame.dataLength == 0)
            abort();
        if (reply.kind == canframe::Kind::ReadReply) {
            const quint32 value = quint32(frame.data[4]) | quint32(frame.data[5]) << 8
                                  | quint32(frame.data[6]) << 16 | quint32(frame.data[7]) << 24;
            if (frame.dataLength < 8 || reply.value != value)
                abort();
        }
        if (canframe::answers(reply, request)
            && (reply.index != quint8(request >> 16) || reply.group != quint8(request >> 24)
                || reply.kind == canframe::Kind::ErrorReport))
            abort();
    }
    return 0;
}
