#include "canlibrary.h"

#include <QLibrary>

const char *const ControlCanLibraryName = "ControlCAN";

namespace {

template<typename Function>
bool resolve(QLibrary &library, const char *name, Function &slot)
{
    slot = reinterpret_cast<Function>(library.resolve(name));
    return slot != nullptr;
}

} // namespace

bool LoadControlCan(ControlCanApi &api, QString &error)
{
    api = ControlCanApi();
    // One handle for the whole process, never unloaded: a receive thread may
    // still be inside the library while the program shuts down.
    static QLibrary library(QString::fromLatin1(ControlCanLibraryName));
    if (!library.load()) {
        error = library.errorString();
        return false;
    }

    ControlCanApi found;
#define CONTROLCAN_RESOLVE(name) &&resolve(library, "VCI_" #name, found.name)
    const bool all = true CONTROLCAN_FUNCTIONS(CONTROLCAN_RESOLVE);
#undef CONTROLCAN_RESOLVE
    if (!all) {
        error = QStringLiteral("ZlgUsblib Error");
        return false;
    }
    api = found;
    error.clear();
    return true;
}
