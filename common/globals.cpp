#include "globals.h"

ComDis *pComDis = nullptr;
MainWindow *pMainWindow = nullptr;
MDIPara *pMDIPara = nullptr;
flycutwin *pFlycutWin = nullptr;
SysCfg *pSysCfg = nullptr;
PlotWin *pPlotWin = nullptr;
CDownTable *pDownTable = nullptr;
