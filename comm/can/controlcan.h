#pragma once
// The USB-CAN adapter library as this program uses it: the records and the
// fourteen entry points, declared from the binary layout that libraries of
// this kind share, so that a vendor's library can be dropped in beside the
// program.  Nothing here is linked: the program finds the functions at run
// time (canlibrary.h); the simulated library in sim/can defines them.
//
// Every function returns an unsigned 32-bit number.  VCI_Receive's count is
// read as signed: a library reports a device error as 0xFFFFFFFF.

#include <cstddef>
#include <cstdint>

extern "C" {

struct VCI_INIT_CONFIG {
    uint32_t acceptanceCode;
    uint32_t acceptanceMask;
    uint32_t reserved;
    uint8_t filter;
    uint8_t timing0;   // bit-timing registers of the controller
    uint8_t timing1;
    uint8_t mode;   // 0 normal operation
};

struct VCI_CAN_OBJ {
    uint32_t id;
    uint32_t timeStamp;
    uint8_t timeFlag;
    uint8_t sendType;   // 0 normal
    uint8_t remoteFlag;   // 0 data frame
    uint8_t extendedFlag;   // 1 29-bit identifier
    uint8_t dataLength;
    uint8_t data[8];
    uint8_t reserved[3];
};

struct VCI_ERR_INFO {
    uint32_t errorCode;
    uint8_t passiveErrorData[3];
    uint8_t arbitrationLostData;
};

// The layouts are fixed by libraries built elsewhere; a padding change here
// would silently shift every field the library writes.
static_assert(sizeof(VCI_INIT_CONFIG) == 16, "adapter init record is 16 bytes");
static_assert(offsetof(VCI_INIT_CONFIG, filter) == 12, "filter follows the three words");
static_assert(sizeof(VCI_CAN_OBJ) == 24, "adapter frame record is 24 bytes");
static_assert(offsetof(VCI_CAN_OBJ, dataLength) == 12 && offsetof(VCI_CAN_OBJ, data) == 13,
              "frame data follows the length byte directly");
static_assert(sizeof(VCI_ERR_INFO) == 8, "adapter error record is 8 bytes");

// Device type, device index and channel come first in every call.  Records
// of the calls this program resolves but never makes stay opaque.
uint32_t VCI_OpenDevice(uint32_t devType, uint32_t devIndex, uint32_t reserved);
uint32_t VCI_CloseDevice(uint32_t devType, uint32_t devIndex);
uint32_t VCI_InitCAN(uint32_t devType, uint32_t devIndex, uint32_t channel, const VCI_INIT_CONFIG *config);
uint32_t VCI_ReadBoardInfo(uint32_t devType, uint32_t devIndex, void *boardInfo);
uint32_t VCI_ReadErrInfo(uint32_t devType, uint32_t devIndex, uint32_t channel, VCI_ERR_INFO *errorInfo);
uint32_t VCI_ReadCANStatus(uint32_t devType, uint32_t devIndex, uint32_t channel, void *status);
uint32_t VCI_GetReference(uint32_t devType, uint32_t devIndex, uint32_t channel, uint32_t what, void *value);
uint32_t VCI_SetReference(uint32_t devType, uint32_t devIndex, uint32_t channel, uint32_t what, void *value);
uint32_t VCI_GetReceiveNum(uint32_t devType, uint32_t devIndex, uint32_t channel);
uint32_t VCI_ClearBuffer(uint32_t devType, uint32_t devIndex, uint32_t channel);
uint32_t VCI_StartCAN(uint32_t devType, uint32_t devIndex, uint32_t channel);
uint32_t VCI_ResetCAN(uint32_t devType, uint32_t devIndex, uint32_t channel);
// Answers the number of frames queued.
uint32_t VCI_Transmit(uint32_t devType, uint32_t devIndex, uint32_t channel, const VCI_CAN_OBJ *frames,
                      uint32_t count);
// Waits up to waitMs for frames; answers how many it stored.
uint32_t VCI_Receive(uint32_t devType, uint32_t devIndex, uint32_t channel, VCI_CAN_OBJ *frames, uint32_t capacity,
                     int32_t waitMs);

} // extern "C"

// The entry points in the order the loader resolves them.
#define CONTROLCAN_FUNCTIONS(X)                                                                                        \
    X(ClearBuffer)                                                                                                     \
    X(GetReceiveNum)                                                                                                   \
    X(ReadErrInfo)                                                                                                     \
    X(ReadCANStatus)                                                                                                   \
    X(ReadBoardInfo)                                                                                                   \
    X(Receive)                                                                                                         \
    X(GetReference)                                                                                                    \
    X(SetReference)                                                                                                    \
    X(StartCAN)                                                                                                        \
    X(CloseDevice)                                                                                                     \
    X(OpenDevice)                                                                                                      \
    X(InitCAN)                                                                                                         \
    X(ResetCAN)                                                                                                        \
    X(Transmit)
