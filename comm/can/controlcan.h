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
    uint32_t AccCode;
    uint32_t AccMask;
    uint32_t Reserved;
    uint8_t Filter;
    uint8_t Timing0;
    uint8_t Timing1;
    uint8_t Mode;
};

struct VCI_CAN_OBJ {
    uint32_t ID;
    uint32_t TimeStamp;
    uint8_t TimeFlag;
    uint8_t SendType;
    uint8_t RemoteFlag;
    uint8_t ExternFlag;
    uint8_t DataLen;
    uint8_t Data[8];
    uint8_t Reserved[3];
};

struct VCI_ERR_INFO {
    uint32_t ErrCode;
    uint8_t Passive_ErrData[3];
    uint8_t ArLost_ErrData;
};

// The layouts are fixed by libraries built elsewhere; a padding change here
// would silently shift every field the library writes.
static_assert(sizeof(VCI_INIT_CONFIG) == 16, "adapter init record is 16 bytes");
static_assert(offsetof(VCI_INIT_CONFIG, Filter) == 12, "filter follows the three words");
static_assert(sizeof(VCI_CAN_OBJ) == 24, "adapter frame record is 24 bytes");
static_assert(offsetof(VCI_CAN_OBJ, DataLen) == 12 && offsetof(VCI_CAN_OBJ, Data) == 13,
              "frame data follows the length byte directly");
static_assert(sizeof(VCI_ERR_INFO) == 8, "adapter error record is 8 bytes");

// Records of the calls this program resolves but never makes stay opaque.
uint32_t VCI_OpenDevice(uint32_t DevType, uint32_t DevIndex, uint32_t Reserved);
uint32_t VCI_CloseDevice(uint32_t DevType, uint32_t DevIndex);
uint32_t VCI_InitCAN(uint32_t DevType, uint32_t DevIndex, uint32_t CANIndex, const VCI_INIT_CONFIG *pInitConfig);
uint32_t VCI_ReadBoardInfo(uint32_t DevType, uint32_t DevIndex, void *pInfo);
uint32_t VCI_ReadErrInfo(uint32_t DevType, uint32_t DevIndex, uint32_t CANIndex, VCI_ERR_INFO *pErrInfo);
uint32_t VCI_ReadCANStatus(uint32_t DevType, uint32_t DevIndex, uint32_t CANIndex, void *pCANStatus);
uint32_t VCI_GetReference(uint32_t DevType, uint32_t DevIndex, uint32_t CANIndex, uint32_t RefType, void *pData);
uint32_t VCI_SetReference(uint32_t DevType, uint32_t DevIndex, uint32_t CANIndex, uint32_t RefType, void *pData);
uint32_t VCI_GetReceiveNum(uint32_t DevType, uint32_t DevIndex, uint32_t CANIndex);
uint32_t VCI_ClearBuffer(uint32_t DevType, uint32_t DevIndex, uint32_t CANIndex);
uint32_t VCI_StartCAN(uint32_t DevType, uint32_t DevIndex, uint32_t CANIndex);
uint32_t VCI_ResetCAN(uint32_t DevType, uint32_t DevIndex, uint32_t CANIndex);
uint32_t VCI_Transmit(uint32_t DevType, uint32_t DevIndex, uint32_t CANIndex, const VCI_CAN_OBJ *pSend, uint32_t Len);
uint32_t VCI_Receive(uint32_t DevType, uint32_t DevIndex, uint32_t CANIndex, VCI_CAN_OBJ *pReceive, uint32_t Len,
                     int32_t WaitTime);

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
