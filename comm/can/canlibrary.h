#pragma once
// Finds the adapter library at run time, so the program starts and runs on a
// machine without one.

#include "controlcan.h"

#include <QString>

struct ControlCanApi {
#define CONTROLCAN_MEMBER(name) decltype(&VCI_##name) name = nullptr;
    CONTROLCAN_FUNCTIONS(CONTROLCAN_MEMBER)
#undef CONTROLCAN_MEMBER

    // All fourteen or none are set.
    bool isLoaded() const { return Transmit != nullptr; }
};

// The name the loader looks for ("libControlCAN.so" on Linux, "ControlCAN.dll"
// on Windows): first beside the program, then where the system searches
// shared libraries.
extern const char *const ControlCanLibraryName;

// Loads the library once per process and resolves every entry point.  On
// failure `api` is left empty and `error` names the file and the places
// looked in, with the loader's text, or
// "ZlgUsblib Error" when the library lacks one of the functions.  On success
// `fileName`, if given, says which file the system found.
bool LoadControlCan(ControlCanApi &api, QString &error, QString *fileName = nullptr);
