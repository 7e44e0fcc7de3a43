#pragma once
// The long-lived objects, made once by main in a fixed order and never
// destroyed while the program runs.  Later objects find earlier ones here.

class ComDis;
class MainWindow;
class MDIPara;
class flycutwin;
class SysCfg;
class PlotWin;
class CDownTable;

extern ComDis *pComDis;
extern MainWindow *pMainWindow;
extern MDIPara *pMDIPara;
extern flycutwin *pFlycutWin;
extern SysCfg *pSysCfg;
extern PlotWin *pPlotWin;
extern CDownTable *pDownTable;
