/*
 * Settles where the program works: Enter switches to a named directory, and OfferExample, when no
 * SysCfg.cfg is present, asks whether to seed one from the installed example. OfferExample gets a
 * directory from the replaceable chooser, copies in the example's missing files unless that
 * directory already holds the settings file, enters it through Enter and logs which case happened.
 * The chooser is a function-local static shared by setDirectoryChooser and OfferExample.
 */
#include "workdir.h"

#include "basefun.h"
#include "iconfile.h"
#include "notice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace WorkDir
{

namespace
{

const char *const SettingsFile = "SysCfg.cfg";

QString dialogChooser(const QString &startDir)
{
    return QFileDialog::getExistingDirectory(
        nullptr, QCoreApplication::translate("WorkDir", "Working directory for the example"), startDir);
}

Chooser &chooser()
{
    static Chooser current = dialogChooser;
    return current;
}

// Copies the files of `from` that `to` lacks.  The copies belong to the user
// and are writable, whatever the installed files' modes.
bool copyMissingFiles(const QDir &from, const QDir &to, QString *error)
{
    if (!QDir().mkpath(to.path())) {
        *error = QCoreApplication::translate("WorkDir", "Can not make the directory %1").arg(to.path());
        return false;
    }
    // Only plain files at the top level are copied, in name order; subdirectories are not
    // followed.
    for (const QFileInfo &source : from.entryInfoList(QDir::Files, QDir::Name)) {
        const QString target = to.filePath(source.fileName());
        // Existing targets are skipped, so a second run over the same directory copies only what
        // is absent.
        if (QFileInfo::exists(target))
            continue;
        QFile in(source.filePath());
        // A failed copy ends the loop; files copied before it stay where they are.
        if (!in.copy(target)) {
            *error = QCoreApplication::translate("WorkDir", "Can not copy %1 to %2: %3")
                         .arg(source.filePath(), target, in.errorString());
            return false;
        }
        QFile::setPermissions(target, QFile::permissions(target) | QFile::ReadOwner | QFile::WriteOwner);
    }
    return true;
}

} // namespace

Chooser setDirectoryChooser(Chooser newChooser)
{
    Chooser previous = chooser();
    // An empty function would throw when called, so it is replaced by the file dialog.
    chooser() = newChooser ? std::move(newChooser) : Chooser(dialogChooser);
    return previous;
}

bool Enter(const QString &dir)
{
    const QFileInfo info(dir);
    QString why;
    // The checks run in order, so the box names the first reason that applies.
    if (!info.exists())
        why = QCoreApplication::translate("WorkDir", "it does not exist");
    else if (!info.isDir())
        why = QCoreApplication::translate("WorkDir", "it is not a directory");
    else if (!QDir::setCurrent(info.absoluteFilePath()))
        why = QCoreApplication::translate("WorkDir", "it can not be entered");
    if (why.isEmpty())
        return true;
    Notice::critical(nullptr, QStringLiteral("ERROR"),
        QCoreApplication::translate("WorkDir", "Can not work in %1: %2.").arg(dir, why));
    return false;
}

QString ExampleDir()
{
    const QString dir = InstalledDataDir() + QStringLiteral("/example");
    return QFileInfo::exists(dir + QLatin1Char('/') + QLatin1String(SettingsFile)) ? dir : QString();
}

bool OfferExample(const QString &exampleDir)
{
    // Asks nothing when the settings file is already here or no example is installed.
    if (QFileInfo::exists(QLatin1String(SettingsFile)) || exampleDir.isEmpty())
        return false;
    const int answer = Notice::question(nullptr, QStringLiteral("Kt Smart"),
        QCoreApplication::translate("WorkDir",
            "There is no SysCfg.cfg in %1, so there are no drive series or ports to offer.\n\n"
            "Make a working directory from the installed example?")
            .arg(QDir::toNativeSeparators(QDir::currentPath())));
    if (answer != Notice::Yes)
        return false;
    const QString chosen = chooser()(QDir::currentPath());
    if (chosen.isEmpty())
        return false;

    // A directory that already is a working directory is taken as it is.
    const QDir target(QDir(chosen).absolutePath());
    // The chosen directory's own SysCfg.cfg decides between copying and taking it as it is, and
    // also picks the log line.
    const bool made = !QFileInfo::exists(target.filePath(QLatin1String(SettingsFile)));
    QString error;
    if (made && !copyMissingFiles(QDir(exampleDir), target, &error)) {
        Notice::critical(nullptr, QStringLiteral("ERROR"), error);
        return false;
    }
    // Enter shows its own box on failure.
    if (!Enter(target.path()))
        return false;
    basefun().WriteSysRecord(made ? QStringLiteral("Working directory %1 made from the example %2")
                                        .arg(QDir::currentPath(), QDir(exampleDir).absolutePath())
                                  : QStringLiteral("Working directory %1 chosen").arg(QDir::currentPath()));
    return true;
}

} // namespace WorkDir
