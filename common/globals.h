#pragma once
// The two objects the scope window (scope/) still finds here, published by
// the program's owner (Application) for as long as it lives: the dispatcher
// and the settings dialog, whose catalogue() the scope's parameter chooser
// reads and whose "communication settings" button shows it.  Every other
// window is given what it uses when it is made.

class ComDis;
class SysCfg;

extern ComDis *pComDis;
extern SysCfg *pSysCfg;
