#include "canlibrary.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

#ifdef Q_OS_UNIX
#include <dlfcn.h>
#endif

const char *const ControlCanLibraryName = "ControlCAN";

namespace {

// The file the system picked from its search path; the loader itself only
// knows the name it asked for.
QString loadedFrom(const QLibrary &library, const ControlCanApi &api)
{
#ifdef Q_OS_UNIX
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(api.OpenDevice), &info) && info.dli_fname)
        return QString::fromLocal8Bit(info.dli_fname);
#else
    Q_UNUSED(api)
#endif
    return library.fileName();
}

// The file name the system looks for: libControlCAN.so, ControlCAN.dll.
QString fileNameOf(const QString &name)
{
#ifdef Q_OS_WIN
    return name + QStringLiteral(".dll");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("lib") + name + QStringLiteral(".dylib");
#else
    return QStringLiteral("lib") + name + QStringLiteral(".so");
#endif
}

template<typename Function>
bool resolve(QLibrary &library, const char *name, Function &slot)
{
    slot = reinterpret_cast<Function>(library.resolve(name));
    return slot != nullptr;
}

} // namespace

bool LoadControlCan(ControlCanApi &api, QString &error, QString *fileName)
{
    api = ControlCanApi();
    // One handle for the whole process, never unloaded: a receive thread may
    // still be inside the library while the program shuts down.
    static QLibrary library;
    if (!library.isLoaded()) {
        // A library placed beside the program comes first, as users expect
        // from a program they unpacked with its adapter library; then the
        // system's search path.
        QString beside;
        if (QCoreApplication::instance()) {
            beside = QCoreApplication::applicationDirPath() + QLatin1Char('/')
                     + QString::fromLatin1(ControlCanLibraryName);
            library.setFileName(beside);
        }
        if (beside.isEmpty() || !library.load()) {
            library.setFileName(QString::fromLatin1(ControlCanLibraryName));
            if (!library.load()) {
                // The file the user has to provide, and where it may go.
                const QString file = fileNameOf(QString::fromLatin1(ControlCanLibraryName));
                const QString places = beside.isEmpty()
                                           ? QStringLiteral("the system's library path")
                                           : QFileInfo(beside).absolutePath() + QStringLiteral(" and the system's library path");
                error = QStringLiteral("%1 not found in %2 (%3)").arg(file, places, library.errorString());
                return false;
            }
        }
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
    if (fileName)
        *fileName = loadedFrom(library, api);
    return true;
}
