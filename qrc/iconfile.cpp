/*
 * Finds shipped data files: the working directory's copy first, else the copy under the installed
 * data folder found from the executable's directory.
 */
#include "iconfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString InstalledDataDir()
{
    // cleanPath folds any "." or ".." steps into one path.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                           + QStringLiteral(KT_DATA_FROM_BIN));
}

QString IconFile(const QString &path)
{
    if (QFileInfo::exists(path))
        return path;
    const QString installed = InstalledDataDir() + QLatin1Char('/') + path;
    return QFileInfo::exists(installed) ? installed : path;
}
