#pragma once
// The drive's register map, the one place it is written down: parameter
// (group, index) is the register pair at 0x8000 + group * 0x100 + index,
// high word first, and the same group * 0x100 + index is the code a scope
// request names.  The serial worker, the frame decoder and the simulated
// drive all read it from here.

#include <QtGlobal>

namespace regmap {

constexpr int ParameterBase = 0x8000;
constexpr int GroupStride = 0x100;
// Groups a window, a report or a request may name (two-digit codes).
constexpr int Groups = 100;
constexpr int MaxGroup = Groups - 1;
constexpr int MaxIndex = 0xFF;

constexpr int codeOf(int group, int index)
{
    return group * GroupStride + index;
}

constexpr int parameterAddress(int group, int index)
{
    return ParameterBase + codeOf(group, index);
}

// The parameter a register address belongs to; false outside the groups.
constexpr bool parameterAt(int address, int *group, int *index)
{
    const int offset = address - ParameterBase;
    if (offset < 0 || offset / GroupStride >= Groups)
        return false;
    *group = offset / GroupStride;
    *index = offset % GroupStride;
    return true;
}

} // namespace regmap
