// An adapter library of the right name that lacks VCI_Transmit.  Every call
// it has succeeds, so a loader that took part of it would be seen to open.

#include "controlcan.h"

extern "C" {

uint32_t VCI_OpenDevice(uint32_t, uint32_t, uint32_t) { return 1; }
uint32_t VCI_CloseDevice(uint32_t, uint32_t) { return 1; }
uint32_t VCI_InitCAN(uint32_t, uint32_t, uint32_t, const VCI_INIT_CONFIG *) { return 1; }
uint32_t VCI_ReadBoardInfo(uint32_t, uint32_t, void *) { return 1; }
uint32_t VCI_ReadErrInfo(uint32_t, uint32_t, uint32_t, VCI_ERR_INFO *) { return 1; }
uint32_t VCI_ReadCANStatus(uint32_t, uint32_t, uint32_t, void *) { return 1; }
uint32_t VCI_GetReference(uint32_t, uint32_t, uint32_t, uint32_t, void *) { return 1; }
uint32_t VCI_SetReference(uint32_t, uint32_t, uint32_t, uint32_t, void *) { return 1; }
uint32_t VCI_GetReceiveNum(uint32_t, uint32_t, uint32_t) { return 0; }
uint32_t VCI_ClearBuffer(uint32_t, uint32_t, uint32_t) { return 1; }
uint32_t VCI_StartCAN(uint32_t, uint32_t, uint32_t) { return 1; }
uint32_t VCI_ResetCAN(uint32_t, uint32_t, uint32_t) { return 1; }
uint32_t VCI_Receive(uint32_t, uint32_t, uint32_t, VCI_CAN_OBJ *, uint32_t, int32_t) { return 0; }

} // extern "C"
