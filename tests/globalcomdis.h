#pragma once
// The dispatcher the scope window reaches through pComDis, alive as long as
// the test object that holds it (declare it before members that need it).
// Every other window is given its dispatcher.

#include "comdis.h"
#include "globals.h"

class GlobalComDis
{
public:
    GlobalComDis() { pComDis = new ComDis; }
    ~GlobalComDis()
    {
        delete pComDis;
        pComDis = nullptr;
    }
    ComDis &get() { return *pComDis; }
    GlobalComDis(const GlobalComDis &) = delete;
    GlobalComDis &operator=(const GlobalComDis &) = delete;
};
