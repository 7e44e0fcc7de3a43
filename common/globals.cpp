/*
 * Definitions of the two shared pointers, null until something assigns them.
 */
#include "globals.h"

ComDis *pComDis = nullptr;
SysCfg *pSysCfg = nullptr;
