#pragma once
// A dispatcher for the windows of one test object, alive as long as that
// object (declare it before members that are given it).

#include "comdis.h"

class TestDispatcher
{
public:
    ComDis &get() { return m_dis; }

private:
    ComDis m_dis;
};
